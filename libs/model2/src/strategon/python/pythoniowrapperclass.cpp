/*
 * Exposes PythonIOWrapper to Python as a stream-like class of the given module. No constructor is
 * bound, so Python code cannot make an instance itself and has to be handed one from C++.
 */
#include "python/pyregistrars.h"
#include "python/pythoniowrapper.h"

namespace py = pybind11;

namespace se {

void registerPythonIOWrapperClass(py::module_& m) {
    // Casting an lvalue to Python copies it by default, and a copy keeps the target it had then,
    // missing later setTarget calls; pass the shared instance by reference. The two-form methods
    // need overload_cast to pick one member function each.
    py::class_<PythonIOWrapper>(m, "PythonIOWrapper")
        .def("close", &PythonIOWrapper::close)
        .def("detach", &PythonIOWrapper::detach)
        .def("fileno", &PythonIOWrapper::fileno)
        .def("flush", &PythonIOWrapper::flush)
        .def("isatty", &PythonIOWrapper::isatty)
        .def("read", py::overload_cast<>(&PythonIOWrapper::read, py::const_))
        .def("read", py::overload_cast<int>(&PythonIOWrapper::read, py::const_))
        .def("readable", &PythonIOWrapper::readable)
        .def("readline", py::overload_cast<>(&PythonIOWrapper::readline, py::const_))
        .def("readline", py::overload_cast<int>(&PythonIOWrapper::readline, py::const_))
        .def("seek", &PythonIOWrapper::seek)
        .def("seekable", &PythonIOWrapper::seekable)
        .def("tell", &PythonIOWrapper::tell)
        .def("truncate", py::overload_cast<int>(&PythonIOWrapper::truncate))
        .def("truncate", py::overload_cast<>(&PythonIOWrapper::truncate))
        .def("writeable", &PythonIOWrapper::writeable)
        .def("write", &PythonIOWrapper::write)
        .def("readlines", &PythonIOWrapper::readlines)
        .def("writelines", &PythonIOWrapper::writelines);
}

}  // namespace se
