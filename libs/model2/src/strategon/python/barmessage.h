#pragma once
// Notices to the user that carry the time of the strategy's current bar.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// Sends the message followed by the date and time of the context's current bar and a line feed
// (only the line feed while the bar's time tag is 0, before the bars are known) to the host as
// message 23, unless a back test runs under the context's request id, and to the output of the
// strategy registered under it at the error level. context: the script's context object or a
// ContextInfo; a failing attribute read raises. Needs the interpreter lock.
void sendBarMessage(const std::string& message, const pybind11::object& context);

}  // namespace se
