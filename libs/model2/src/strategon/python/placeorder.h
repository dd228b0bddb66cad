#pragma once
// The module function order: a place order given as operation type, order type, order code and
// an optional parameter text, recorded in a per-strategy order file under "../users/" and queued
// on the calling strategy for its next bar run. Runs on "python_work_thread" with the interpreter
// lock, inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// Finds the calling strategy (by the context among the calling frames), computes the key with
// getStrategyOrderFilePath and, outside back tests, queues the record under it. 0 once recorded;
// -1 without a strategy, or when anything raises (logged at ERROR when Python raised).
int placeorder(int opType, int orderType, const std::string& orderCode, const std::string& parameterText);
// The three-argument form: an empty parameter text.
int placeorder(int opType, int orderType, const std::string& orderCode);

// The order file's name: "%s_%d_%s_%s_%s_%s" of order code, order type, parameter text, the
// strategy's script name, the context's market and stock code joined, and the strategy's period
// in ms ("" and "86400000" without a strategy); then its first ":" and after that its first "."
// become "_".
std::string orderFileName(int orderType, const std::string& orderCode, const std::string& parameterText,
                          const pybind11::object& context);

// The place-order key. Operation type 37 reads it from the order file (the key of the latest
// earlier request of that name; empty when there is none). Any other writes it there, replacing
// the content: the file name followed by the current milliseconds, each key's millisecond above
// the last one handed out. A name that cannot be a file of "../users/" (longer than 127 characters,
// or holding a control character, a NUL, a slash or a backslash), a symbolic link and a file that
// cannot be opened are read as empty and not written.
std::string getStrategyOrderFilePath(int opType, int orderType, const std::string& orderCode,
                                     const std::string& parameterText, const pybind11::object& context);

}  // namespace se
