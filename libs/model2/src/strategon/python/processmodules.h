#pragma once
// The Python modules every strategy uses. "python_work_thread" only.
#include <pybind11/pybind11.h>

namespace se {

struct ProcessModules {
    pybind11::module_ sys;
    pybind11::module_ traceback;
    pybind11::module_ main;
};

// Imports sys, traceback and __main__ on the first call and keeps them (never released) for the
// life of the interpreter; later calls reuse them. A failed import leaves with
// pybind11::error_already_set, and the next call tries again.
const ProcessModules& importProcessModules();

// The modules once importProcessModules has succeeded; null before.
const ProcessModules* processModules();

}  // namespace se
