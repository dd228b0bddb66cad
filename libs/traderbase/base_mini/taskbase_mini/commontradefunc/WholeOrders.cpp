/*
 * Sends orders in full instead of slicing them: one per operation, a single one of given volume,
 * one built by the caller, or a direct repayment. Except for the caller's own order, each is built
 * by wholeOrder, logged and handed to the task. The task's immediate answer is then read back from
 * the order object, so the refusal check has to follow order_async. The outcome is 3 after a send
 * and 2 after a refusal, while externalOrder reports through its return value and error. A
 * callback goes to the task only wrapped by guardedCallback.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/HostClock.h"
#include "commontradefunc/InstrumentLookup.h"
#include "commontradefunc/SliceSteps.h"
#include "taskimp/TaskImp.h"

#include "recordhub/DataHelper.h"
#include "recordhub/OrderDetailHelper.h"
#include "recordhub/PriceDataHelper.h"
#include "recordhub/PriceTypes.h"

#include <boost/make_shared.hpp>

#include <fmt/format.h>

#include <climits>
#include <optional>

namespace kdservice {

namespace {

const char* const ORDINARY_TRADE = "kdservice::CCommonTradeFunc::ordinaryTrade";
const char* const SINGLE_ORDER = "kdservice::CCommonTradeFunc::singleOrder";
const char* const EXTERNAL_ORDER = "kdservice::CCommonTradeFunc::externalOrder";
const char* const DIRECT_REPAY_TRADE = "kdservice::CCommonTradeFunc::directRepayTrade";

// Orders placed whole wait a day before a timed cancel falls due.
constexpr double WHOLE_ORDER_CANCEL_DELAY = 86400.0;

// The task's refusal of the order, logged at ERROR.
std::optional<std::string> loggedRefusal(const char* function, const std::string& taskTag,
                                         const boost::shared_ptr<COrderInfo>& order, bool* tagged = nullptr) {
    // `tagged` is passed through to refusalOf, so the caller can read it whether or not there was
    // a refusal.
    auto refusal = refusalOf(order, tagged);
    if (refusal) KD_TASK_LOG(utils::LOG_ERROR, function, taskTag, "order fail, {0}", *refusal);
    return refusal;
}

// A new order of the parameter with its direction, offset flag, volume and price.
boost::shared_ptr<COrderInfo> wholeOrder(const boost::shared_ptr<CCodeOrderParam>& param, EEntrustBS direction,
                                         int offsetFlag, int64_t volume, double price) {
    auto order = boost::make_shared<COrderInfo>();
    order->m_eEntrustBS = direction;
    order->m_nOffsetFlag = offsetFlag;
    // The order's volume is a 32-bit int, so the value must fit before this cast; singleOrder
    // tests that range itself.
    order->m_nVolume = static_cast<int>(volume);
    order->m_dPrice = price;
    order->m_dCancelDelay = WHOLE_ORDER_CANCEL_DELAY;
    // Runs last, so genOrderInfo finds direction, offset flag, volume, price and cancel delay
    // already filled in.
    CCommonTradeFunc::genOrderInfo(order, param);
    return order;
}

void logTry(const SliceRun& run, const boost::shared_ptr<COrderInfo>& order) {
    KD_TASK_LOG(utils::LOG_INFO, run.function, run.taskTag, "try order, {0}", COrderDetailHelper::getLogString(order));
}

// Refuses an external order without sending it: stamped final with the error on the order and in `error`.
bool refuseExternal(const boost::shared_ptr<COrderInfo>& order, const std::string& text, utils::KDError& error) {
    {
        // The three fields change together under the order's lock. The inner block releases it
        // before the error is built, which needs only the text.
        IData::Lock lock(*order);
        order->m_dCompleteTime = static_cast<double>(hostNowSeconds());
        order->m_nErrorId = 100016;
        order->m_strErrorMsg = text;
    }
    error = utils::KDError(100016, text);
    return false;
}

}  // namespace

// Chooses the success text and passes it through logOrderInfo, whose result is returned. An
// operation without price adjustment gets no price in its text, and a market price type is named
// as such only where the instrument supports it. Otherwise the price is shown with four decimals,
// 12.5 as 12.5000.
std::string CCommonTradeFunc::wholeOrderText(const boost::shared_ptr<CCodeOrderParam>& param,
                                             const boost::shared_ptr<CPriceData>& quote,
                                             const boost::shared_ptr<COrderInfo>& order,
                                             const boost::shared_ptr<TaskImp>& task, double price) {
    std::string text;
    if (!needAdjustPrice(param->m_eOperationType)) {
        text = paramLogTag(param) + " 已全部委托!";
    } else if (isSupportMarketPrice(param->m_strMarket, param->m_strCode, param->m_ePriceType) &&
               isMarketPrice(param->m_ePriceType)) {
        text = "市价全部委托";
    } else {
        text = fmt::format("{0:#.4f}全部委托!", price);
    }
    return logOrderInfo(param, quote, order, task, text);
}

// Splits the parameter into operations and sends one order for each. Accepted and tagged orders
// are added to `orders` under their hash key, and entries already there under other keys stay.
std::string CCommonTradeFunc::ordinaryTrade(const boost::shared_ptr<CCodeOrderParam>& param,
                                            const boost::shared_ptr<CPriceData>& quote,
                                            const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                            OrderMap& orders, int& outcome) {
    const SliceRun run(ORDINARY_TRADE, param, task, outcome);
    if (auto stop = checkSliceTask(run)) return *stop;
    double price = 0.0;
    double rawPrice = 0.0;
    std::string text;
    if (!getOrderPrice(param, quote, price, rawPrice, text, task->getAutoPriceParam())) return run.finish(1, text);
    // Replaces the price getOrderPrice delivered: the adjustment starts from the raw price, and
    // its result is what the orders carry.
    price = adjustOrdinaryPrice(rawPrice, quote, param);

    // Used only to work out the operations. A market price type needs a calculation price for
    // that, while the orders themselves still carry `price`.
    const double queryPrice = isMarketPrice(param->m_ePriceType)
                                  ? CPriceDataHelper::getPriceForCalc(quote, param->m_ePriceType,
                                                                      param->m_eOperationType, 0, nullptr, false, false)
                                  : price;
    std::vector<SOperation> operations;
    text = getOrdinaryOperations(param, queryPrice, operations);
    // Without an operation nothing is sent, and the text from getOrdinaryOperations tells the
    // caller why.
    if (operations.empty()) return run.finish(0, text);

    size_t refused = 0;
    for (const auto& entry : operations) {
        const auto order = wholeOrder(param, EEntrustBS(entry.m_eEntrustBS), entry.m_nOffsetFlag, entry.m_nVolume, price);
        logTry(run, order);
        // The callback is copied here, not moved, because the next operation needs it too.
        task->order_async(order, guardedCallback(callback));
        // Declared inside the loop, so one order's tag cannot carry over to the next.
        bool tagged = false;
        const auto refusal = loggedRefusal(run.function, run.taskTag, order, &tagged);
        // An order refused before it got a tag never reached the task's books.
        if (tagged) orders[order->getHashKey(0)] = order;
        if (refusal) {
            ++refused;
            // Each pass overwrites the text, so the caller gets the one of the last operation.
            text = *refusal;
        } else {
            text = wholeOrderText(param, quote, order, task, price);
        }
    }
    // Outcome 2 needs every order refused: with three operations and one refusal the outcome is 3,
    // with three refusals it is 2.
    outcome = refused == operations.size() ? 2 : 3;
    return text;
}

// Sends one order of the given volume. The price is passed by reference into getOrderPrice, so the
// order carries the value that call leaves there. That argument is a local copy, and the caller's
// price does not change.
std::string CCommonTradeFunc::singleOrder(const boost::shared_ptr<CCodeOrderParam>& param,
                                          const boost::shared_ptr<CPriceData>& quote,
                                          const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                          int& outcome, boost::shared_ptr<COrderInfo>& placedOrder, double price,
                                          int64_t volume, const std::string& /*not read*/) {
    const SliceRun run(SINGLE_ORDER, param, task, outcome);
    if (auto stop = checkSliceTask(run)) return *stop;
    double rawPrice = 0.0;
    std::string text;
    // No automatic price parameter is passed here, unlike in ordinaryTrade, which takes the
    // task's.
    if (!getOrderPrice(param, quote, price, rawPrice, text, nullptr)) return run.finish(1, text);
    // An order's volume is 32-bit.
    if (volume <= 0 || volume > INT_MAX) return run.finish(1, run.tag + " 单笔委托数量非法!");

    const EOperationType operation = param->m_eOperationType;
    const auto order = wholeOrder(param, DataHelper::isBuy(operation) ? ENTRUST_BUY : ENTRUST_SELL,
                                  DataHelper::getOffsetFlagByOperation(operation), volume, price);
    logTry(run, order);
    task->order_async(order, guardedCallback(callback));
    // Set before the answer is examined, so the caller receives the order object after a refusal
    // as well.
    placedOrder = order;
    if (auto refusal = loggedRefusal(run.function, run.taskTag, order)) {
        outcome = 2;
        return *refusal;
    }
    outcome = 3;
    return wholeOrderText(param, quote, order, task, price);
}

// Checks an order built by the caller, settles its price and price type, and sends it. A false
// return always comes with `error` filled. Refusals through refuseExternal also mark the order
// itself, whereas a missing order or task and an unknown instrument set `error` alone.
bool CCommonTradeFunc::externalOrder(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                     const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<TaskImp>& task,
                                     TaskOrderCallback callback, utils::KDError& error) {
    const std::string taskTag = task ? task->logTag() : std::string();
    // Must come first: everything below dereferences both, and a missing order could not be
    // stamped.
    if (!order || !task) {
        error = utils::KDError(-1, "委托或任务为空");
        return false;
    }
    // The order was built outside the task: it is sent only for the parameter's account and instrument.
    const auto& account = order->m_accountInfo;
    // Accounts are compared by hash key, so two separate objects for the same account match. An
    // account missing on either side is a mismatch.
    if (!account || !param->m_accountInfo || account->getHashKey(0) != param->m_accountInfo->getHashKey(0)) {
        return refuseExternal(order,
                              fmt::format("委托账号与任务不符>>>委托账号: {0} 任务账号: {1}",
                                          account ? account->m_strAccountId : std::string(),
                                          param->m_accountInfo ? param->m_accountInfo->m_strAccountId : std::string()),
                              error);
    }
    if (order->m_strMarket != param->m_strMarket || order->m_strCode != param->m_strCode) {
        return refuseExternal(order,
                              fmt::format("委托合约与任务不符>>>委托合约: {0}{1} 任务合约: {2}{3}", order->m_strMarket,
                                          order->m_strCode, param->m_strMarket, param->m_strCode),
                              error);
    }
    // Has to precede the remaining-volume test, which a zero or negative volume would pass
    // whenever volume is left.
    if (order->m_nVolume <= 0) {
        return refuseExternal(order,
                              fmt::format("委托数量非法>>>stock: {0} market: {1} 当前下单量: {2}", order->m_strCode,
                                          order->m_strMarket, order->m_nVolume),
                              error);
    }

    // Must run before the broker price type is overwritten further down, since the caller's value
    // is what this test reads.
    if (order->m_eBrokerPriceType == BROKER_PRICE_TYPE_49) {
        if (isSupportMarketPrice(order->m_strMarket, order->m_strCode, EPriceType(12))) {
            order->m_dPrice = 0;
        } else if (const auto instrument = findInstrument(order->m_strMarket, order->m_strCode)) {
            // Without market price support the order gets a limit instead: the upper stop price
            // for a buy, the lower one for a sell.
            order->m_dPrice = DataHelper::isBuy(order->m_eOperationType) ? instrument->m_dUpStopPrice
                                                                         : instrument->m_dDownStopPrice;
        } else {
            const std::string text = fmt::format("未找到合约[{0}{1}]", order->m_strMarket, order->m_strCode);
            KD_TASK_LOG(utils::LOG_ERROR, EXTERNAL_ORDER, taskTag, "order fail, {0}", text);
            error = utils::KDError(-1, text);
            return false;
        }
    }
    const int brokerType = account->m_nBrokerType;
    // From here on the price type is derived from the account's broker type and the operation, or
    // from order and parameter for types 7 and 11; the caller's value is gone.
    order->m_eBrokerPriceType = brokerType == 7 || brokerType == 11 ? getHKBrokerPriceType(order, param)
                                                                    : getBrokerPriceType(order->m_eOperationType);

    const int64_t ordered = getOrderedVolume(orders);
    // With a total of 1000 and 700 ordered, 300 remain: an order of 300 passes and one of 400 is
    // refused whole, not cut down.
    const int64_t remaining = param->m_nVolume - ordered;
    if (remaining < order->m_nVolume) {
        // The session tag serves the message alone, so an order without m_zuTag just shows an
        // empty one.
        const std::string sessionTag = order->m_zuTag ? order->m_zuTag->m_strSessionTag : std::string();
        return refuseExternal(order,
                              fmt::format("当前下单量大于剩余量>>>stock: {0} market: {1}                     "
                                          "m_strSessionTag: {2} 总量: {3} 当前下单量: {4} 已下单量: {5} 剩余量: {6}",
                                          order->m_strCode, order->m_strMarket, sessionTag, param->m_nVolume,
                                          order->m_nVolume, ordered, remaining),
                              error);
    }

    task->order_async(order, guardedCallback(callback));
    if (auto refusal = loggedRefusal(EXTERNAL_ORDER, taskTag, order)) {
        // Locked while the error id is read from the order, which the task has already been
        // handed. The caller gets the task's own id here, not the 100016 of the local refusals.
        IData::Lock lock(*order);
        error = utils::KDError(order->m_nErrorId, *refusal);
        return false;
    }
    return true;
}

// Sends the parameter's whole volume as one sell order with offset flag OFFSET_FLAG_49 and a price
// of 0. No quote is taken and no price is looked up, so the text is built here and not by
// wholeOrderText.
std::string CCommonTradeFunc::directRepayTrade(const boost::shared_ptr<CCodeOrderParam>& param,
                                               const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                               int& outcome) {
    const SliceRun run(DIRECT_REPAY_TRADE, param, task, outcome);
    if (auto stop = checkSliceTask(run)) return *stop;
    const auto order = wholeOrder(param, ENTRUST_SELL, OFFSET_FLAG_49, param->m_nVolume, 0.0);
    logTry(run, order);
    task->order_async(order, guardedCallback(callback));
    // Outcome 2 comes with the task's error text; the success text below is reached only without a
    // refusal.
    if (auto refusal = loggedRefusal(run.function, run.taskTag, order)) {
        outcome = 2;
        return *refusal;
    }
    outcome = 3;
    // Reports the repay amount held by the order, not the volume that was passed to wholeOrder.
    return fmt::format("{0}已全部委托!", order->m_dRepayAmount);
}

}  // namespace kdservice
