#include "python/pyfunctab.h"

#include "motorlib/FormulaEnv.h"
#include "python/pythoncachedata.h"

#include <cstring>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

// The class of _PyContextInfo that wraps a strategy's ContextInfo for its script.
const char* const kContextTypeName = "__PyContext";

}  // namespace

py::object findPyContext() {
    PyFrameObject* innermost = PyEval_GetFrame();  // borrowed
    if (innermost == nullptr) return py::none();
    py::object frame = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(innermost));
    while (!frame.is_none()) {
        const py::dict values(frame.attr("f_locals"));  // a mapping that is no dict is copied into one
        for (const auto item : values)
            if (std::strcmp(Py_TYPE(item.second.ptr())->tp_name, kContextTypeName) == 0)
                return py::reinterpret_borrow<py::object>(item.second);
        frame = frame.attr("f_back");
    }
    return py::none();
}

std::shared_ptr<TradeCommander> getTradeCommander() {
    const py::object context = findPyContext();
    const auto requestId = context.attr("request_id").cast<std::string>();
    if (std::shared_ptr<TradeCommander> backTest = PythonCacheData::instance()->getBackTest(requestId)) return backTest;
    return std::atomic_load(&FormulaEnv::s_tradeCommander);
}

}  // namespace se
