#pragma once
// What the parts of the script guard share among themselves; nothing outside the guard uses it.
#include <Python.h>

#include <cstddef>
#include <string>
#include <vector>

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

// Records a normalised path the script is about to create or change (see scriptguard_placed.cpp).
void notePlaced(const std::string& path);
// Empties the record, for a guard put in place anew.
void forgetPlaced();
// Whether the script created or changed the file (a str or bytes path), or a folder on its way,
// while the guard watched: under any form the guard may have seen it in (placementForms).
bool placedByScript(PyObject* file);

// The normalised forms of the path and of each folder on its way, as the guard saw them when they
// were made: each leading part of the absolute path with its folder's links resolved and its own
// name kept, and with its own links resolved too; then the folders of the fully resolved path.
// Empty for an object that is neither str nor bytes.
std::vector<std::string> placementForms(PyObject* path);

// While it lives, the module's body (and the loader running it) may read the files in and below the
// folders of the module's source and of its cached code: its own code, and the data files a package
// keeps beside it. A module the script placed (placedByScript) gets its two files only, for the
// loader, and its body runs without the grants of the module bodies that import it. Nothing else
// is exempt from the file-access guard.
class LoaderReadScope {
public:
    explicit LoaderReadScope(PyObject* module);
    ~LoaderReadScope();
    LoaderReadScope(const LoaderReadScope&) = delete;
    LoaderReadScope& operator=(const LoaderReadScope&) = delete;

private:
    size_t m_added = 0;
    bool m_placed = false;
    std::vector<std::string> m_outerFolders;  // the importers' grants, put back when a placed body ends
};

}  // namespace detail
}  // namespace pyguard
