#pragma once
// The per-bar values a strategy keeps for its run, for scripts: the trade curve and the result
// records of a bar's group result, the product net value of a bar and the month of the current
// bar. A bar index is turned into the bar's time tag by the strategy (the first bar below 0, the
// last past the end). "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// 0.0 for an index below 0, without a strategy or without a group result of the bar. A failure
// is logged at ERROR and gives 0.0.
double getTradeCurve(int index, pybind11::object contextInfo);
// -1.0 without a strategy, without a value of the bar or for a value of 0.0. A failure is logged
// at ERROR and gives -1.0.
double getProductNetValue(int index, pybind11::object contextInfo);
// Copies of the records of one kind of the bar's group result ("BUYS", "SELLS", "HOLDINGS",
// "HISTORYSUMS" or "DEALDETAILS", in any case) in key order; empty for an index below 0, an
// unknown kind, without a strategy or a group result. A failure is logged at ERROR and gives the
// list as built so far.
pybind11::list getResultRecords(const std::string& kind, int index, pybind11::object contextInfo);
// The month (1 to 12) of the current bar; the smallest int without a strategy. A context without
// request_id raises AttributeError.
int getMonth(pybind11::object contextInfo);

}  // namespace se
