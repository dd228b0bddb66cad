/*
 * Takes an income-swap order from a script through the passorder steps: it finds the strategy by
 * the context's request id, builds a target from the order's arguments, then offers the order to
 * the back test and otherwise queues or sends it. The target comes first because both later steps
 * take it. The swap strategy id goes only to the queue-or-send step.
 */
#include "python/pyswapincome.h"

#include "enginelog.h"
#include "python/pypassorder.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <memory>

namespace py = pybind11;

namespace se {

int pySwapIncome(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                 double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                 const std::string& userOrderId, int64_t swapStrategyId, py::object contextInfo) {
    const std::string requestId = contextInfo.attr("request_id").cast<std::string>();
    KD_LOG_INFO(engineLogger(),
                ">>> [PYTHON INCOMESWAP] [pyDoOrder] python passorder start, opType:{}, orderType:{}, accountID:{}, "
                "orderCode:{}, prType:{}, modelPrice:{}, modelVolume:{}, strategyName1:{}, quickTrade:{}, "
                "userOrderId1:{}, swapStrategyId:{}, requestID:{}",
                opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName, quickTrade,
                userOrderId, swapStrategyId, requestId);
    const std::shared_ptr<Strategon> strategy = orderingStrategy(requestId, "passorder cp, ");
    if (!strategy) return -1;
    const PassorderTarget target = passorderTarget(*strategy, opType, orderType, accountID, orderCode, prType,
                                                   modelVolume, strategyName, quickTrade, userOrderId,
                                                   OrderKeyLength::Whole);
    // A true result keeps the order from being queued or sent as well. The return value is 0 on
    // either path, so the script cannot tell which was taken.
    if (!passorderToRunBacktest(*strategy, target, opType, orderType, orderCode, prType, modelPrice, modelVolume))
        passorderToQueueOrSend(*strategy, target, opType, orderType, orderCode, prType, modelPrice, modelVolume,
                               swapStrategyId, quickTrade);
    return 0;
}

}  // namespace se
