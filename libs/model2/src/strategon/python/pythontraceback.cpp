/*
 * Turns a caught Python exception into one text by calling format_exception of the traceback
 * module and joining the pieces. The formatting runs Python code and may raise in turn, so
 * failures are caught here and do not replace the error being reported.
 */
#include "python/pythontraceback.h"

#include "enginelog.h"
#include "python/processmodules.h"
#include "utils/Log.h"

#include <exception>

namespace py = pybind11;

namespace se {

std::string formatTraceback(const py::error_already_set& error) {
    const ProcessModules* modules = processModules();
    if (!modules) return std::string();
    std::string text;
    try {
        // An error raised before any frame ran (a syntax error) has no traceback at all.
        const py::object trace = error.trace() ? py::reinterpret_borrow<py::object>(error.trace()) : py::none();
        py::object lines = modules->traceback.attr("format_exception")(error.type(), error.value(), trace);
        if (!py::isinstance<py::list>(lines)) lines = py::list(lines);
        // The pieces carry their own line ends, so they are joined without a separator.
        for (const py::handle line : lines) text += py::str(line).cast<std::string>();
    } catch (const std::exception& failure) {
        KD_LOG_WARN(engineLogger(), "[strategon] extract trace failed: {}", failure.what());
        // Drops pieces already joined, so the caller gets a whole traceback or none.
        text.clear();
    } catch (...) {
        KD_LOG_WARN(engineLogger(), "[strategon] extract trace failed: Unknown error");
        text.clear();
    }
    return text;
}

}  // namespace se
