#pragma once
// The income-swap strategies the calling strategy's trade commander knows for an account.
// "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// One SwapQueryStrategyResp copy per record in the commander's order, missing records skipped;
// empty without a commander or when it does not know the account.
pybind11::list querySwapIncomeStrategy(const std::string& accountID);

}  // namespace se
