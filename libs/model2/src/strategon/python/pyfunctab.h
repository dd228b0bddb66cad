#pragma once
// How the module functions find the strategy whose script called them, and its order channel.
// Every function here needs the interpreter lock ("python_work_thread").
#include "motorlib/TradeCommander.h"

#include <pybind11/pybind11.h>

#include <memory>

namespace se {

// The script's context object (the first local of type "__PyContext") of the innermost calling
// Python frame that holds one, walking outwards; None when no frame does or no Python code runs.
pybind11::object findPyContext();

// The commander of the calling strategy (its context found by findPyContext): the back test
// registered under its request id, else the host's commander; empty when neither exists. The
// caller shares ownership, so the commander lives while it is used. Without a context object on
// the stack, the read of request_id raises Python's AttributeError (error_already_set).
std::shared_ptr<TradeCommander> getTradeCommander();

}  // namespace se
