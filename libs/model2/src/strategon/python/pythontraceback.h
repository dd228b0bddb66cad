#pragma once
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// The lines the traceback module formats for a caught Python error ("Traceback (most recent call
// last):" ... the error's own line); empty before the process's modules are imported or when
// formatting fails (logged). "python_work_thread".
std::string formatTraceback(const pybind11::error_already_set& error);

}  // namespace se
