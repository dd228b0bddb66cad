#pragma once
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

namespace se {

class Strategon;

// The strategy the host registered under the request id; empty when there is none, or it is not a
// Python strategy. Any thread.
std::shared_ptr<Strategon> owningStrategy(const std::string& requestId);

// The strategy of the script context's request id; empty, with the INFO line
// "formula instance not found, <id>", when there is none. "python_work_thread".
std::shared_ptr<Strategon> contextStrategy(const pybind11::object& contextInfo);

}  // namespace se
