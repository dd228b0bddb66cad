#pragma once
// General files that a script asks the host for. "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// Asks the host's general-file hook for the file the request names and returns at once; nothing
// without the hook. The answer comes later, on "python_work_thread": callback(data, status, error)
// with texts (a negative status is logged at INFO first); an exception in it, or a text that is not
// UTF-8, is logged at WARN and goes no further. What the callback prints goes to the output of the
// strategy whose script asked (none when the strategy is gone); a request made outside any
// strategy's script leaves the output where it points. The reference to the callback is released
// on "python_work_thread" whichever thread lets go of the host's last copy of the reply.
void requestGeneralFile(const std::string& req, pybind11::object callback);

}  // namespace se
