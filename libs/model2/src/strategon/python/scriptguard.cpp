// The guard's per-thread record, its refusal and the Python plumbing its parts share.
#include "python/scriptguard.h"
#include "python/scriptguard_detail.h"

namespace pyguard {

// Checks leave their refusal text in a record each thread has for itself, and raiseRefusal turns
// it into the Python error, so both must run on the same thread. The detail helpers turn Python
// text and errors into C++ strings, clearing any error they meet.
ThreadState& threadState() {
    thread_local ThreadState state;
    return state;
}

void raiseRefusal() {
    ThreadState& state = threadState();
    std::string text = "operation not permitted";
    if (!state.refusal.empty()) text.swap(state.refusal);
    // After the swap the record holds the default text, which must not pass for a later refusal's
    // own.
    state.refusal.clear();
    // A path in the text need not be valid UTF-8; the message keeps what it can.
    PyObject* message = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (!message) return;  // the decoding error stays set
    PyErr_SetObject(PyExc_PermissionError, message);
    Py_DECREF(message);
}

PyObject* lookupModule(const char* name) {
    PyObject* modules = PySys_GetObject("modules");
    if (!modules || !PyDict_Check(modules)) return nullptr;
    return PyDict_GetItemString(modules, name);
}

namespace detail {

PyTypeObject* createType(PyType_Spec& spec) { return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec)); }

PyObject* refuseInstantiation(PyTypeObject* type, PyObject*, PyObject*) {
    PyErr_Format(PyExc_TypeError, "cannot create '%s' instances", type->tp_name);
    return nullptr;
}

// Gives an empty string for null, for a non-str and for text that UTF-8 cannot encode, such as a
// lone surrogate.
std::string utf8Of(PyObject* text) {
    if (!text || !PyUnicode_Check(text)) return std::string();
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    if (!data) {
        PyErr_Clear();
        return std::string();
    }
    return std::string(data, static_cast<size_t>(size));
}

std::string takePythonError() {
    if (!PyErr_Occurred()) return std::string();
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    // The fetched value may be null or a bare argument; normalising makes it an exception
    // instance, so ValueError("bad") reads "ValueError: bad".
    PyErr_NormalizeException(&type, &value, &traceback);
    std::string text = type ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "error";
    if (PyObject* message = value ? PyObject_Str(value) : nullptr) {
        const std::string detail = utf8Of(message);
        if (!detail.empty()) text += ": " + detail;
        Py_DECREF(message);
    }
    // PyObject_Str may itself have failed and set a new error.
    PyErr_Clear();
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return text;
}

}  // namespace detail
}  // namespace pyguard
