/*
 * Fills one process-wide pointer on the first successful call and hands out the same object
 * afterwards.
 */
#include "python/processmodules.h"

namespace py = pybind11;

namespace se {
namespace {

const ProcessModules* g_processModules = nullptr;

}  // namespace

const ProcessModules& importProcessModules() {
    if (g_processModules) return *g_processModules;
    py::module_ sys = py::module_::import("sys");
    py::module_ traceback = py::module_::import("traceback");
    py::module_ main = py::module_::import("__main__");
    // Assigned after the three imports, so one that throws leaves the pointer null.
    g_processModules = new ProcessModules{std::move(sys), std::move(traceback), std::move(main)};
    return *g_processModules;
}

const ProcessModules* processModules() { return g_processModules; }

}  // namespace se
