/*
 * Asks the trade commander for an account's income-swap strategies and returns them as a Python
 * list.
 */
#include "python/pyswapstrategies.h"

#include "python/pyfunctab.h"

#include <memory>
#include <vector>

namespace py = pybind11;

namespace se {

py::list querySwapIncomeStrategy(const std::string& accountID) {
    py::list result;
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    std::vector<boost::shared_ptr<SwapQueryStrategyResp>> strategies;
    if (!commander || !commander->querySwapStrategy(accountID, strategies)) return result;
    // Each record is copied before the cast, so the script's object is separate from the shared
    // record.
    for (const auto& strategy : strategies)
        if (strategy) result.append(py::cast(SwapQueryStrategyResp(*strategy)));
    return result;
}

}  // namespace se
