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
    // The settings a script writes and reads back.
    cls.def_readwrite("benchmark", &ContextInfo::benchmark);
    cls.def_readwrite("capital", &ContextInfo::capital);
    cls.def_readwrite("refresh_rate", &ContextInfo::refresh_rate);
    cls.def_readwrite("do_back_test", &ContextInfo::do_back_test);
    cls.def_readwrite("start", &ContextInfo::start);
    cls.def_readwrite("end", &ContextInfo::end);
    // The run's identity and position, which the engine writes.
    cls.def_readonly("request_id", &ContextInfo::request_id);
    cls.def_property_readonly("time_tick_size", [](const ContextInfo& context) { return context.time_tick_size.get(); });
    cls.def_readonly("period", &ContextInfo::period);
    cls.def_readonly("dividend_type", &ContextInfo::dividend_type);
    cls.def_readonly("fund_name", &ContextInfo::fund_name);
    cls.def_readonly("link_fund_name", &ContextInfo::link_fund_name);
    cls.def_readonly("stockcode", &ContextInfo::stockcode);
    cls.def_readonly("market", &ContextInfo::market);
    cls.def_readonly("arrived_data_type", &ContextInfo::arrived_data_type);
    const auto currentBar = [](const ContextInfo& context) { return context.current_bar.get(); };
    cls.def_property_readonly("current_bar", currentBar);
    cls.def_property_readonly("barpos", currentBar);
    // Read by the host on its own threads while the script may be running, so it lives natively.
    cls.def_property(
        "data_info_level", [](const ContextInfo& context) { return context.data_info_level.get(); },
        [](ContextInfo& context, int level) { context.data_info_level.set(level); });
    cls.def("get_bar_timetag", &ContextInfo::getBarTimetag);
    cls.def("get_tick_timetag", &ContextInfo::getTickTimetag);
    bindContextPriceMethods(cls);
    bindContextInstrumentMethods(cls);
    bindContextSettingMethods(cls);
    bindContextTimerMethods(cls);
    bindContextSubscribeMethods(cls);
    bindContextDrawingMethods(cls);
    bindContextQueryMethods(cls);
    bindContextLookupMethods(cls);
    bindContextSuspensionMethods(cls);
    bindContextCalendarMethods(cls);
    bindContextMarketDataMethods(cls);
    bindContextConnectMethods(cls);
    bindContextTopListMethods(cls);
    bindContextLocalDataMethods(cls);
    bindContextStockListMethods(cls);
    bindContextHistoryMethods(cls);
    bindContextFinancialMethods(cls);
}

}  // namespace se
