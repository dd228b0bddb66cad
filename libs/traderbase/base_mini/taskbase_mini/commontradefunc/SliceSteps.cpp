/*
 * The steps a slicing run is put together from, each of which either lets the run go on or ends
 * it. A check returns nullopt to go on; otherwise it has set the outcome through SliceRun::finish
 * and returns the text for the caller to hand back. Outcome 0 means stop, 1 that nothing is sent
 * this time, 2 that the task refused the order and 3 that it was passed on. The size helpers cut a
 * target to what can be traded, and sendSlice builds the order and gives it to the task.
 */
#include "commontradefunc/SliceSteps.h"

#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/HostClock.h"
#include "commontradefunc/InstrumentLookup.h"
#include "taskfunc/TaskFunc.h"
#include "taskimp/TaskImp.h"

#include "recordhub/OrderDetailHelper.h"
#include "recordhub/PriceDataHelper.h"
#include "recordhub/PriceTypes.h"
#include "tbfunc/InstrumentClassification.h"
#include "tradeunit/TradeUnit.h"

#include <boost/make_shared.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kdservice {

// The task may be null here and then gives an empty log tag, which lets checkSliceTask report its
// absence through finish like the other checks.
SliceRun::SliceRun(const char* function, const boost::shared_ptr<CCodeOrderParam>& param,
                   const boost::shared_ptr<TaskImp>& task, int& outcome)
    : function(function),
      param(param),
      task(task),
      outcome(outcome),
      taskTag(task ? task->logTag() : std::string()),
      tag(paramLogTag(param)) {}

// Writes through to the caller's outcome although the method is const, and returns the text
// unchanged, so a step can end the run in a single return.
std::string SliceRun::finish(int code, const std::string& text) const {
    outcome = code;
    KD_TASK_LOG(utils::LOG_INFO, function, taskTag, "{0}", text);
    return text;
}

// Lets the caller leave the callback empty: the wrapper can be invoked either way and then does
// nothing.
TaskOrderCallback guardedCallback(TaskOrderCallback callback) {
    return [callback](boost::shared_ptr<IData> record, const utils::KDError& result) {
        if (callback) callback(std::move(record), result);
    };
}

std::optional<std::string> refusalOf(const boost::shared_ptr<COrderInfo>& order, bool* tagged) {
    // Only the task's own refusal counts, which order_async makes before it hands the order to the
    // host and so before it stamps the order time. The host's reply, a refusal among them, may run
    // before order_async returns or after, as the host's thread goes: it is not read here, so that
    // the same refusal always gives the same outcome.
    IData::Lock lock(*order);
    // Filled whether or not there is a refusal, and read under the same lock as the error fields
    // so that they belong to one state of the order.
    if (tagged) *tagged = static_cast<bool>(order->m_zuTag);
    if (order->m_nErrorId == 0 || order->m_strErrorMsg.empty() || order->m_dOrderTime != 0) return std::nullopt;
    return order->m_strErrorMsg;
}

bool tradesOddLots(const std::string& market, const std::string& code) {
    return isTypedStock(1172, market, code, "") || market == "BJ";
}

// At least 1, because cutSliceTarget and firstOperationSlice divide by it.
int64_t sliceTradeUnit(const boost::shared_ptr<CCodeOrderParam>& param) {
    return std::max(1, getTradeMinUnit(param->m_strMarket, param->m_strCode, param->m_eOperationType));
}

// In whole units of 100 with 1000 remaining, a target of 250 gives 300 and a target of 30 gives
// 100. For odd lots with a unit of 200 and 1000 remaining, a target of 350 stays 350, but 850
// becomes 1000.
int64_t cutSliceTarget(int64_t target, int64_t remaining, int64_t unit, bool oddLots) {
    target = std::max<int64_t>(target, 0);
    if (oddLots) {
        const int64_t volume = std::min(remaining, target);
        // A rest smaller than one unit is taken along, since checkSliceUnit would hold it back or
        // stop it as a slice of its own in most cases.
        return remaining - volume < unit ? remaining : volume;
    }
    const auto units = static_cast<int64_t>(static_cast<double>(target) / static_cast<double>(unit) + 0.5);
    // The cap by the remaining volume comes last, so the result can be below one unit: 80
    // remaining gives 80. checkSliceUnit decides what becomes of such a slice.
    return std::min(remaining, std::max(unit, units * unit));
}

std::string validTimeText(int seconds) { return isSet(seconds) ? secondToString(seconds) : "--"; }

std::optional<std::string> CCommonTradeFunc::checkSliceTask(const SliceRun& run) {
    if (run.task) return std::nullopt;
    return run.finish(0, run.tag + " 任务为空, 停止下单!");
}

std::optional<std::string> CCommonTradeFunc::checkSliceLimits(const SliceRun& run, const OrderMap& orders) {
    const auto& param = run.param;
    // Reaching the limit is enough to stop: with a limit of 3, the third cancel ends the run. An
    // unset limit is not tested.
    if (isSet(param->m_nMaxCancelCount) && getCancelCount(orders) >= param->m_nMaxCancelCount)
        return run.finish(0, fmt::format("{0} 超过最大撤单次数限制{1}!", run.tag, param->m_nMaxCancelCount));
    if (isSet(param->m_nMaxOrderCount) && getOrderCount(orders) >= param->m_nMaxOrderCount)
        return run.finish(0, fmt::format("{0} 超过最大委托次数限制{1}!", run.tag, param->m_nMaxOrderCount));
    return std::nullopt;
}

std::optional<std::string> CCommonTradeFunc::checkSliceWindow(const SliceRun& run) {
    const auto& param = run.param;
    const int now = static_cast<int>(hostNowSeconds());
    // The form arrives as an argument, so fmt cannot check it at compile time and needs the
    // runtime wrapper.
    const auto windowText = [&](const char* form) {
        return fmt::format(fmt::runtime(form), run.tag, validTimeText(now), validTimeText(param->m_nValidTimeStart),
                           validTimeText(param->m_nValidTimeEnd));
    };
    // Past the end the window does not open again, hence 0; before the start it is still to come,
    // hence 1. Both bounds belong to the window, and an unset one is not tested.
    if (isSet(param->m_nValidTimeEnd) && now > param->m_nValidTimeEnd)
        return run.finish(0, windowText("{0} 当前时间{1}超出有效时间范围[{2}-{3}]!"));
    if (isSet(param->m_nValidTimeStart) && now < param->m_nValidTimeStart)
        return run.finish(1, windowText("{0} 当前时间{1}不在有效时间范围[{2}-{3}]!"));

    // The status is a set of bits of which only the one for ordering matters here. Its absence
    // gives 1, as the status can change later.
    if (isCheckExchange() && !(getAccountMarketTradeStatus(param->m_accountInfo, param->m_strMarket, param->m_strCode,
                                                           param->m_eOperationType) &
                               TRADE_STATUS_ORDER)) {
        return run.finish(1, fmt::format("{0} 交易所{1}当前状态[{2}]不接受委托申报, 暂缓报单!", run.tag,
                                         param->m_strMarket,
                                         getAccountMarketTradeStatusString(param->m_accountInfo, param->m_strMarket,
                                                                           param->m_strCode)));
    }
    return std::nullopt;
}

std::optional<std::string> CCommonTradeFunc::sliceRemaining(const SliceRun& run, const OrderMap& orders,
                                                            int64_t floor, int64_t& remaining) {
    const auto& param = run.param;
    const int64_t ordered = getOrderedVolume(orders);
    // The floor can raise the total: a volume of 1000, a floor of 1200 and 900 ordered leave 300.
    // The result is written even when the step ends the run, and is negative if more was ordered
    // than the total.
    remaining = std::max(floor, param->m_nVolume) - ordered;
    // Ends with 1 and not 0, because an order that finishes partly dealt gives its rest back to
    // the remaining volume.
    if (remaining <= 0) {
        return run.finish(1, fmt::format("{0} {1}{2}已全部委托!", run.tag, param->m_nVolume,
                                         getCodeUnit(param->m_strMarket, param->m_strCode)));
    }
    KD_TASK_LOG(utils::LOG_INFO, run.function, run.taskTag, "{0} total {1} ordered {2}", run.tag, param->m_nVolume,
                ordered);
    return std::nullopt;
}

std::optional<std::string> CCommonTradeFunc::slicePrice(const SliceRun& run, const boost::shared_ptr<CPriceData>& quote,
                                                        const OrderMap& orders,
                                                        const boost::shared_ptr<CAutoPriceParam>& autoPrice,
                                                        bool testBand, double& price) {
    const auto& param = run.param;
    double rawPrice = 0.0;
    std::string error;
    if (!getOrderPrice(param, quote, price, rawPrice, error, autoPrice)) return run.finish(1, error);
    // Adjusted before the band test, so that the price tested is the one that will be sent.
    price = adjustAlgorithmPrice(rawPrice, quote, param, orders);

    const int operation = param->m_eOperationType;
    if (testBand && operation != 51 && operation != 52 &&
        !isInRegion(price, param->m_dPriceRangeMin, param->m_dPriceRangeMax)) {
        const auto instrument = findInstrument(param->m_strMarket, param->m_strCode);
        // The message shows as many decimals as the tick has, or 4 when the instrument is not
        // found.
        const int digits = instrument ? getPriceTickDigits(instrument->m_dPriceTick) : 4;
        return run.finish(1, fmt::format("{0} 当前委托价{1:#.{4}f}超出区间[{2:#.{4}f} , {3:#.{4}f}]", run.tag, price,
                                         param->m_dPriceRangeMin, param->m_dPriceRangeMax, digits));
    }
    return std::nullopt;
}

std::optional<std::string> CCommonTradeFunc::checkSliceUnit(const SliceRun& run, const OrderMap& orders, int64_t slice,
                                                            int64_t remaining) {
    const int64_t unit = sliceTradeUnit(run.param);
    if (slice >= unit) return std::nullopt;
    // Also true for an empty map, so a first slice that is too small can end the run for good.
    const bool allFinished = std::all_of(orders.begin(), orders.end(),
                                         [](const auto& entry) { return COrderDetailHelper::completed(entry.second); });
    // Waiting makes sense while a live order may still give volume back or the rest is enough for
    // a whole unit. With a unit of 100, 40 remaining and all orders finished, neither holds, and
    // the run stops unless the exception below applies.
    if (!allFinished || remaining >= unit)
        return run.finish(1, fmt::format("{0} 可委托量{1}小于最小委托单位[{2}], 暂缓下单!", run.tag, slice, unit));
    // The last shares of a sell go out; a slice of nothing never does.
    if (run.param->m_eOperationType == 19 && slice > 0) return std::nullopt;
    return run.finish(0, fmt::format("{0} 可委托量{1}小于最小委托单位[{2}], 停止下单!", run.tag, slice, unit));
}

std::string CCommonTradeFunc::findSliceOperations(const boost::shared_ptr<CCodeOrderParam>& param,
                                                  const boost::shared_ptr<CPriceData>& quote, double price,
                                                  std::vector<SOperation>& operations, const OrderMap& orders) {
    // A list the caller already holds is used as it stands, so the operations are not looked up
    // again.
    if (!operations.empty()) return {};
    // For a market price type the lookup takes its price from the quote, which can differ from the
    // price the order carries. Without a quote the order's price has to do.
    const double queryPrice = quote && isMarketPrice(param->m_ePriceType)
                                  ? CPriceDataHelper::getPriceForCalc(quote, param->m_ePriceType,
                                                                      param->m_eOperationType, 0, nullptr, false, false)
                                  : price;
    return getOperations(param, queryPrice, operations, orders);
}

int64_t CCommonTradeFunc::firstOperationSlice(const SOperation& first, int64_t volume, int64_t unit, bool oddLots,
                                              bool keepsRemaining, int64_t remaining) {
    int64_t chosen = std::min(volume, first.m_nVolume);
    // Rounds down to whole units: a volume of 550 against an operation of 430 with a unit of 100
    // gives 400. Anything below one unit passes unchanged for checkSliceUnit to judge, and with
    // keepsRemaining a slice that takes all that remains keeps its odd tail.
    if (chosen > unit && !oddLots && !(keepsRemaining && chosen == remaining)) chosen = unit * (chosen / unit);
    // An order's volume is 32-bit: at most the whole units below its largest value.
    if (chosen > INT_MAX) chosen = oddLots ? INT_MAX : unit * (INT_MAX / unit);
    return chosen;
}

std::string CCommonTradeFunc::sendSlice(const SliceRun& run, const boost::shared_ptr<CPriceData>& quote,
                                        TaskOrderCallback callback, boost::shared_ptr<COrderInfo>& placedOrder,
                                        EEntrustBS direction, EOffset_Flag_Type offsetFlag, int64_t slice, double price,
                                        const std::string& orderText) {
    KD_TASK_LOG(utils::LOG_INFO, run.function, run.taskTag, "{0} num {1} price {2:#.4f}", run.tag, slice, price);
    auto order = boost::make_shared<COrderInfo>();
    order->m_eEntrustBS = direction;
    order->m_nOffsetFlag = offsetFlag;
    // The cast needs a slice within 32 bits, which firstOperationSlice ensures.
    order->m_nVolume = static_cast<int>(slice);
    order->m_dPrice = price;
    order->m_dCancelDelay = run.param->m_dCancelDelay;
    genOrderInfo(order, run.param);
    KD_TASK_LOG(utils::LOG_INFO, run.function, run.taskTag, "try order, {0}", COrderDetailHelper::getLogString(order));

    run.task->order_async(order, guardedCallback(std::move(callback)));
    // Set before the refusal is looked at, so the caller receives the order even when the outcome
    // is 2.
    placedOrder = order;
    if (auto refusal = refusalOf(order)) {
        run.outcome = 2;
        KD_TASK_LOG(utils::LOG_ERROR, run.function, run.taskTag, "order fail, {0}", *refusal);
        return *refusal;
    }
    // Means only that the task did not refuse the order itself. A later reply of the host goes to
    // the callback and does not change this outcome.
    run.outcome = 3;
    return logOrderInfo(run.param, quote, order, run.task, orderText);
}

}  // namespace kdservice
