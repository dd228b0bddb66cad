/*
 * Turns Python call arguments into C++ texts and numbers and words the TypeErrors for calls that
 * do not fit. Each convert answers false with no Python error left pending, so the calling
 * template can raise its own error through failArgument, which gets the position and wanted type
 * but not the value.
 */
#include "python/checkedarguments.h"

namespace py = pybind11;

namespace se {
namespace checked {

bool Parameter<std::string>::convert(const py::handle& value, std::string& out) {
    if (PyBytes_Check(value.ptr())) {
        // Copied by length, so zero bytes inside survive; the bytes are not checked as UTF-8.
        out.assign(PyBytes_AS_STRING(value.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(value.ptr())));
        return true;
    }
    if (!PyUnicode_Check(value.ptr())) return false;
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
    if (text == nullptr) {  // lone surrogates have no UTF-8 form
        PyErr_Clear();
        return false;
    }
    out.assign(text, static_cast<size_t>(size));
    return true;
}

bool Parameter<double>::convert(const py::handle& value, double& out) {
    if (!PyFloat_Check(value.ptr()) && !PyLong_Check(value.ptr()) && !PyNumber_Check(value.ptr())) return false;
    const double converted = PyFloat_AsDouble(value.ptr());
    // -1.0 is also a valid value, so only the pending error tells a failure, such as the int
    // 10**400 overflowing a double.
    if (converted == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    out = converted;
    return true;
}

// For "f" with str and float and result None: "f(arg0: str, arg1: float) -> None".
std::string signature(const char* function, std::initializer_list<const char*> parameters, const char* result) {
    std::string text = std::string(function) + "(";
    size_t position = 0;
    for (const char* parameter : parameters) {
        if (position != 0) text += ", ";
        text += "arg" + std::to_string(position++) + ": " + parameter;
    }
    return text + ") -> " + result;
}

void failCount(const std::string& signature, size_t wanted, size_t given) {
    throw py::type_error("incompatible function arguments: " + std::to_string(wanted) + " positional arguments wanted, " +
                         std::to_string(given) + " given. The supported signature is " + signature);
}

void failKeywords(const std::string& signature) {
    throw py::type_error("incompatible function arguments: keyword arguments are not taken. The supported signature is " +
                         signature);
}

// Position 0 reads "arg0 (position 1)".
void failArgument(const std::string& signature, size_t position, const char* wanted) {
    throw py::type_error("incompatible function arguments: arg" + std::to_string(position) + " (position " +
                         std::to_string(position + 1) + ") must be " + wanted + ". The supported signature is " +
                         signature);
}

}  // namespace checked
}  // namespace se
