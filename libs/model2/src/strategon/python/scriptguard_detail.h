#pragma once
// What the parts of the script guard share among themselves; nothing outside the guard uses it.
#include <Python.h>

#include <cstddef>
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

// Installs this build's interception of file access (the audit hook, or the forwarders of the
// file functions); false with the reason and no Python error left set.
bool installFileInterception(std::string& failure);

// Whether the file-access guard is on, and its mode.
bool fileGuardOn();
int fileGuardMode();

// While it lives, the module's body (and the loader running it) may read the files in and below the
// folders of the module's source and of its cached code: its own code, and the data files a package
// keeps beside it. Nothing else is exempt from the file-access guard.
class LoaderReadScope {
public:
    explicit LoaderReadScope(PyObject* module);
    ~LoaderReadScope();
    LoaderReadScope(const LoaderReadScope&) = delete;
    LoaderReadScope& operator=(const LoaderReadScope&) = delete;

private:
    size_t m_added = 0;
};

}  // namespace detail
}  // namespace pyguard
