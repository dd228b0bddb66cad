#pragma once
// swap_income: an income-swap order, handed on like a passorder order (back test, immediate send
// or the bar queue) with the swap strategy id travelling with it. "python_work_thread", inside the
// script's call.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace se {

// 0 once handed on; -1 and an INFO line when no strategy has the context's request id. A context
// without request_id raises to the script.
int pySwapIncome(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                 double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                 const std::string& userOrderId, int64_t swapStrategyId, pybind11::object contextInfo);

}  // namespace se
