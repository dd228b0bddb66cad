#pragma once
// What the parts of the script guard share among themselves; nothing outside the guard uses it.
#include <Python.h>

#include <string>

namespace pyguard {
namespace detail {

// Creates a heap type from its spec, or returns null with the Python error set.
PyTypeObject* createType(PyType_Spec& spec);

// tp_new of the guard's types that only the guard itself may make: their instances hold objects
// that only the guard fills in.
PyObject* refuseInstantiation(PyTypeObject* type, PyObject* args, PyObject* kwargs);

// The UTF-8 text of a str, or empty (error cleared) for anything else.
std::string utf8Of(PyObject* text);

// The pending Python error as "Type: message", cleared; empty when none is pending.
std::string takePythonError();

// Wraps the blocked functions of the module that has just been executed under `moduleName`.
// False, with the Python error set, when a wrapper cannot be made.
bool wrapIfBlocked(const std::string& moduleName);

}  // namespace detail
}  // namespace pyguard
