#include "python/contextinfo.h"
#include "python/pyregistrars.h"

namespace se {

void registerContextInfoClass(pybind11::module_& m) {
    namespace py = pybind11;
    // Scripts never create a context: the engine hands each strategy's own to Python by reference.
    py::class_<ContextInfo> cls(m, "ContextInfo");
    // A number takes the first form, a text the second; timetag is a bar index, -1 the current bar.
    cls.def("paint",
            py::overload_cast<const std::string&, double, int, int, const std::string&, int>(&ContextInfo::paint),
            py::arg("name"), py::arg("val"), py::arg("timetag"), py::arg("drawStyle"), py::arg("color") = "",
            py::arg("noasix") = 1);
    cls.def("paint",
            py::overload_cast<const std::string&, const std::string&, int, int, const std::string&, int>(
                &ContextInfo::paint),
            py::arg("name"), py::arg("content"), py::arg("timetag"), py::arg("drawStyle"), py::arg("color") = "",
            py::arg("noasix") = 1);
    const auto currentBar = [](const ContextInfo& context) { return context.current_bar.get(); };
    cls.def_property_readonly("current_bar", currentBar);
    cls.def_property_readonly("barpos", currentBar);
    // Read by the host on its own threads while the script may be running, so it lives natively.
    cls.def_property(
        "data_info_level", [](const ContextInfo& context) { return context.data_info_level.get(); },
        [](ContextInfo& context, int level) { context.data_info_level.set(level); });
    cls.def("get_bar_timetag", &ContextInfo::getBarTimetag, py::arg("index"));
    bindContextPriceMethods(cls);
    bindContextSettingMethods(cls);
    bindContextTimerMethods(cls);
    bindContextSubscribeMethods(cls);
}

}  // namespace se
