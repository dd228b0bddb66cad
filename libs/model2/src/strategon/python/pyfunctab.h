#pragma once
// How module functions that take no context find the strategy whose script called them.
#include <pybind11/pybind11.h>

namespace se {

// The script's context object (the first local of type "__PyContext") of the innermost calling
// Python frame that holds one, walking outwards; None when no frame does or no Python code runs.
// Needs the interpreter lock.
pybind11::object findPyContext();

}  // namespace se
