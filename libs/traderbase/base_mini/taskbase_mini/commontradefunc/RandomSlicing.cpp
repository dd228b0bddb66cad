/*
 * Places one slice of an order, its size drawn from a number the caller supplies. randomTrade runs
 * the shared slice steps in turn: task, count limits, time window, remaining volume, price, size,
 * minimum unit and sending. A step that yields a text ends the run, and outcome tells how it
 * ended. For the size, getRandOrderNum turns the number into a target, and targetSlice fits that
 * target to the remaining volume, the trade unit and the first operation found.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/SliceSteps.h"

#include "recordhub/PriceTypes.h"

#include <fmt/format.h>

#include <climits>

namespace kdservice {

namespace {

const char* const RANDOM_TRADE = "kdservice::CCommonTradeFunc::randomTrade";

// The random target in [minimum, maximum): the caller's number reduced to a non-negative remainder
// of the span. An unset minimum counts as 0; without a span (equal or unset bounds) the target is
// the minimum, or one unit when that is 0. The span is 64-bit, so no pair of bounds overflows it.
int64_t randomTarget(const CCodeOrderParam& param, int randomValue, int64_t unit) {
    const int64_t low = isSet(param.m_nSingleNumMin) ? param.m_nSingleNumMin : 0;
    const int64_t span = int64_t{param.m_nSingleNumMax} - low;
    if (span > 0 && span != INT_MAX) {
        // With bounds 100 and 500 the span is 400: the number 1234 leaves 34 and gives 134, while
        // -50 leaves -50, is lifted to 350 and gives 450.
        const int64_t draw = int64_t{randomValue} % span;
        return low + (draw < 0 ? draw + span : draw);
    }
    // A maximum below the minimum ends here as well: bounds 500 and 300 give 500.
    return low == 0 ? unit : low;
}

}  // namespace

std::string CCommonTradeFunc::targetSlice(const boost::shared_ptr<CCodeOrderParam>& param,
                                          const boost::shared_ptr<CPriceData>& quote, double price, int64_t target,
                                          int64_t remaining, const OrderMap& orders,
                                          std::vector<SOperation>& operations, EEntrustBS& direction,
                                          EOffset_Flag_Type& offsetFlag, int64_t& slice) {
    const int64_t unit = sliceTradeUnit(param);
    const bool oddLots = tradesOddLots(param->m_strMarket, param->m_strCode);
    const int64_t volume = cutSliceTarget(target, remaining, unit, oddLots);
    const std::string text = findSliceOperations(param, quote, price, operations, orders);
    // Without an operation the three outputs direction, offsetFlag and slice keep the values the
    // caller put in.
    if (operations.empty()) return text;
    const SOperation& first = operations.front();
    direction = EEntrustBS(first.m_eEntrustBS);
    offsetFlag = first.m_nOffsetFlag;
    // Only the first operation is used, so a slice never exceeds that operation's volume even when
    // further ones are listed.
    slice = firstOperationSlice(first, volume, unit, oddLots, false, remaining);
    return text;
}

std::string CCommonTradeFunc::getRandOrderNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                              const boost::shared_ptr<CPriceData>& quote, int64_t& remaining,
                                              double& price, EEntrustBS& direction, EOffset_Flag_Type& offsetFlag,
                                              int64_t& slice, const boost::shared_ptr<TaskImp>& /*task*/,
                                              const OrderMap& orders, int randomValue,
                                              std::vector<SOperation>& operations) {
    if (remaining <= 0) return paramLogTag(param) + " 剩余委托量为0!";
    const int64_t target = randomTarget(*param, randomValue, sliceTradeUnit(param));
    return targetSlice(param, quote, price, target, remaining, orders, operations, direction, offsetFlag, slice);
}

std::string CCommonTradeFunc::randomTrade(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                          const boost::shared_ptr<CPriceData>& quote,
                                          const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                          int& outcome, boost::shared_ptr<COrderInfo>& placedOrder, int randomValue,
                                          std::vector<SOperation>& operations) {
    const SliceRun run(RANDOM_TRADE, param, task, outcome);
    // The task test comes first because sendSlice dereferences the task without testing it again.
    if (auto stop = checkSliceTask(run)) return *stop;
    if (auto stop = checkSliceLimits(run, orders)) return *stop;
    if (auto stop = checkSliceWindow(run)) return *stop;
    int64_t remaining = 0;
    if (auto stop = sliceRemaining(run, orders, 0, remaining)) return *stop;
    double price = 0.0;
    // Market price types skip the price band. No automatic price settings are passed on from here.
    if (auto stop = slicePrice(run, quote, orders, nullptr, !isMarketPrice(param->m_ePriceType), price)) return *stop;

    EEntrustBS direction = ENTRUST_BUY;
    EOffset_Flag_Type offsetFlag = OFFSET_FLAG_48;
    // Stays 0 when no operation is found. Since the unit is at least 1, checkSliceUnit then ends
    // the run, so the starting direction and flag above are not sent.
    int64_t slice = 0;
    const std::string reason = getRandOrderNum(param, quote, remaining, price, direction, offsetFlag, slice, task,
                                               orders, randomValue, operations);
    if (!reason.empty()) return run.finish(1, reason);
    if (auto stop = checkSliceUnit(run, orders, slice, remaining)) return *stop;

    const std::string text =
        fmt::format("{0:#.4f}委托{1}{2}!", price, slice, getCodeUnit(param->m_strMarket, param->m_strCode));
    return sendSlice(run, quote, std::move(callback), placedOrder, direction, offsetFlag, slice, price, text);
}

}  // namespace kdservice
