/*
 * Sends one slice of a parent order per call, sized as the remaining volume spread over the orders
 * still planned, with an optional random move. twapTrade runs its checks in sequence, and the
 * first one that yields a text ends the call. getTWapOrderNum then works out the share and passes
 * it to targetSlice, which has the slice, direction and offset flag by reference for sendSlice to
 * use. The orders placed so far come in from the caller; nothing is kept here between calls.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/SliceSteps.h"

#include "recordhub/PriceTypes.h"

#include <fmt/format.h>

#include <algorithm>

namespace kdservice {

namespace {

const char* const TWAP_TRADE = "kdservice::CCommonTradeFunc::twapTrade";

// The random move of a share: the caller's number reduced by the largest deviation (share × rate,
// kept below the share so the slice stays positive), added for an even number and taken for an
// odd one. An unset, negative or not-a-number rate moves nothing.
int64_t shareDeviation(int64_t share, double rate, int randomValue) {
    // The negated comparison also catches a not-a-number rate, for which every ordering comparison
    // is false.
    if (isAbsentValue(rate) || !(rate > 0)) return 0;
    const double bound = static_cast<double>(share) * rate;
    const int64_t largest = bound >= static_cast<double>(share) ? share - 1 : static_cast<int64_t>(bound);
    // Guards the modulo below against a zero divisor: a share of 3 at rate 0.25 gives a bound of
    // 0.75, cut to 0.
    if (largest <= 0) return 0;
    // A share of 1000 at rate 0.25 has a largest deviation of 250. The number 610 leaves 110 and
    // is even, giving 1110; 611 leaves 111 and is odd, giving 889.
    const int64_t deviation = int64_t{randomValue} % largest;
    return randomValue % 2 == 0 ? deviation : -deviation;
}

}  // namespace

// Orders that were never sent, or whose rest was dispatched again, do not use up a planned order.
// The map must hold no null order, since entries are dereferenced unchecked.
int CCommonTradeFunc::getTWapOrderCount(const OrderMap& orders) {
    return static_cast<int>(std::count_if(orders.begin(), orders.end(), [](const auto& entry) {
        return !wasNeverSent(*entry.second) && !entry.second->m_bUndealtDispatched;
    }));
}

std::string CCommonTradeFunc::getTWapOrderNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                              const boost::shared_ptr<CPriceData>& quote, int64_t& remaining,
                                              double& price, EEntrustBS& direction, EOffset_Flag_Type& offsetFlag,
                                              int64_t& slice, const boost::shared_ptr<TaskImp>& /*task*/,
                                              const OrderMap& orders, int randomValue) {
    if (remaining <= 0) return paramLogTag(param) + " 剩余委托量为0!";
    // The orders still planned, at least this one; the last takes the whole rest unmoved.
    const int64_t left = std::max<int64_t>(1, int64_t{param->m_nMaxOrderCount} - getTWapOrderCount(orders));
    // With 900 remaining, a maximum of 10 and 7 orders counted, 3 are left and the share is 300.
    // Once the count reaches the maximum, the floor of 1 makes the share the whole rest.
    int64_t share = remaining / left;
    if (share < remaining) share += shareDeviation(share, param->m_dVolumeRate, randomValue);
    std::vector<SOperation> operations;
    return targetSlice(param, quote, price, share, remaining, orders, operations, direction, offsetFlag, slice);
}

std::string CCommonTradeFunc::twapTrade(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                        const boost::shared_ptr<CPriceData>& quote,
                                        const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                        int& outcome, boost::shared_ptr<COrderInfo>& placedOrder, int randomValue,
                                        bool splitFinished) {
    const SliceRun run(TWAP_TRADE, param, task, outcome);
    if (auto stop = checkSliceTask(run)) return *stop;
    if (auto stop = checkSliceWindow(run)) return *stop;
    // Comes after the task and window checks, so their texts win over the finished split.
    if (splitFinished) return run.finish(3, fmt::format("母单{0} 拆单完成", param->m_nParentOrderId));
    int64_t remaining = 0;
    if (auto stop = sliceRemaining(run, orders, 0, remaining)) return *stop;
    double price = 0.0;
    if (auto stop = slicePrice(run, quote, orders, nullptr, !isMarketPrice(param->m_ePriceType), price)) return *stop;

    EEntrustBS direction = ENTRUST_BUY;
    EOffset_Flag_Type offsetFlag = OFFSET_FLAG_48;
    int64_t slice = 0;
    const std::string reason = getTWapOrderNum(param, quote, remaining, price, direction, offsetFlag, slice, task,
                                               orders, randomValue);
    // A filled reason means there is no slice to send, so the unit check and the send are reached
    // only with an empty one.
    if (!reason.empty()) return run.finish(1, reason);
    if (auto stop = checkSliceUnit(run, orders, slice, remaining)) return *stop;

    const std::string text =
        fmt::format("{0:#.4f}委托{1}{2}!", price, slice, getCodeUnit(param->m_strMarket, param->m_strCode));
    return sendSlice(run, quote, std::move(callback), placedOrder, direction, offsetFlag, slice, price, text);
}

}  // namespace kdservice
