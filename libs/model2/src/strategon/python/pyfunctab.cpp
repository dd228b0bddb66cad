#include "python/pyfunctab.h"

#include <cstring>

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

}  // namespace se
