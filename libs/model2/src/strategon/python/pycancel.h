#pragma once
// The script's functions that act on its placed orders: whether an order is still open, its
// cancel, and do_order, which arms the bar's condition orders. "python_work_thread", inside the
// script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// True when the account holds an order of that id whose status is 1 to 52 or 55. Without a
// context object on the Python stack it raises AttributeError.
bool canCancelOrder(const std::string& orderId, const std::string& accountID, const std::string& accountType);

// Logs the request and asks the commander to cancel: the commander's answer, false without one.
// Outside a back test the strategy of the context's request_id must exist and be allowed to
// trade. A back-test run (do_back_test set and its commander the run's back-test object) cancels
// at its back test whatever the strategy's state; do_back_test set by a live run's script does
// not lift the checks.
bool cancel(const std::string& orderId, const std::string& accountID, const std::string& accountType,
            pybind11::object contextInfo);

// Arms the condition orders of the context's strategy for this bar; nothing when it has none.
void pyDoOrder(pybind11::object contextInfo);

}  // namespace se
