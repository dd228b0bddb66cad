/*
 * Sends a single order at the quote's last price. timeIntervalTrade and pemoAlgorithmTrade both
 * forward to sendAtLastPrice, which checks the task, the price and the volume, builds the order,
 * hands it to the task and then looks for a refusal. The caller learns the result from three
 * places: the returned text, outcome (2 for a refused order, 3 for one that went out) and
 * placedOrder.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/HostClock.h"
#include "commontradefunc/MarketTests.h"
#include "commontradefunc/SliceSteps.h"
#include "taskimp/TaskImp.h"

#include "recordhub/DataHelper.h"
#include "tradeunit/TradeUnit.h"

#include <boost/make_shared.hpp>

#include <fmt/format.h>

#include <climits>
#include <cmath>

namespace kdservice {

namespace {

// Passed down as the function name of the log lines, so that the shared send still shows which
// entry point was called.
const char* const TIME_INTERVAL_TRADE = "kdservice::CCommonTradeFunc::timeIntervalTrade";
const char* const PEMO_ALGORITHM_TRADE = "kdservice::CCommonTradeFunc::pemoAlgorithmTrade";

// Tells in the log whether every order of the map has completed; decides nothing.
void reviewOrders(const SliceRun& run, const OrderMap& orders) {
    // A complete time within 1e-5 of zero counts as not completed. An empty map is logged as all
    // complete with order num 0.
    bool allComplete = true;
    for (const auto& entry : orders) {
        if (std::fabs(entry.second->m_dCompleteTime) >= 1e-5) continue;
        allComplete = false;
        KD_TASK_LOG(utils::LOG_DEBUG, run.function, run.taskTag, "{0} all complete = false, complete time zero order : {1}",
                    run.tag, entry.second->getKey());
    }
    if (allComplete) {
        KD_TASK_LOG(utils::LOG_DEBUG, run.function, run.taskTag, "{0} all complete = true, order num = {1}", run.tag,
                    orders.size());
    }
}

// The order of the parameter at the price, built field by field with the default broker price type.
boost::shared_ptr<COrderInfo> lastPriceOrder(const CCodeOrderParam& param, int volume, double price) {
    auto order = boost::make_shared<COrderInfo>();
    order->m_accountInfo = param.m_accountInfo;
    order->m_strMarket = param.m_strMarket;
    order->m_strCode = param.m_strCode;
    order->m_strAuxCode = param.m_strAuxCode;
    order->m_eOperationType = param.m_eOperationType;
    order->m_nAuxFlag = param.m_nAuxFlag;
    // Side and offset flag both follow from the operation; the parameter is not asked for them.
    order->m_eEntrustBS = DataHelper::isBuy(param.m_eOperationType) ? ENTRUST_BUY : ENTRUST_SELL;
    order->m_nOffsetFlag = DataHelper::getOffsetFlagByOperation(param.m_eOperationType);
    order->m_nVolume = volume;
    order->m_dPrice = price;
    // Fixed here, whereas genOrderInfo derives it from the account type and the parameter.
    order->m_eBrokerPriceType = BROKER_PRICE_TYPE_50;
    order->m_dCancelDelay = param.m_dCancelDelay;
    // Without an account the type is 0, for which getEntrustType gives ENTRUST_TYPE_48.
    order->m_eEntrustType = CCommonTradeFunc::getEntrustType(
        param.m_accountInfo ? param.m_accountInfo->m_nBrokerType : 0, param.m_eOperationType);
    order->m_strRemark = param.m_strRemark;
    order->m_nAuxValue1 = param.m_nAuxValue1;
    const bool covered = param.m_eOperationType == 36 || param.m_eOperationType == 37;
    order->m_eCoveredFlag = covered ? COVERED_FLAG_YES : COVERED_FLAG_NO;
    order->m_nAuxValue2 = param.m_nAuxValue2;
    order->m_nAuxValue3 = param.m_nAuxValue3;
    order->m_nAuxValue4 = param.m_nAuxValue4;
    order->m_strDeclareText1 = param.m_strDeclareText1;
    order->m_strDeclareText2 = param.m_strDeclareText2;
    order->m_nDeclareValue = param.m_nDeclareValue;
    return order;
}

}  // namespace

// Shared body of the two public trades. The checks run before the order is built, so an early
// return sends nothing and leaves placedOrder as the caller passed it. withStockUnit only selects
// the wording and the log helper after a successful send.
std::string CCommonTradeFunc::sendAtLastPrice(const char* function, int64_t orderVolume,
                                              const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                              const boost::shared_ptr<CPriceData>& quote,
                                              const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                              int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                              bool withStockUnit) {
    const SliceRun run(function, param, task, outcome);
    if (auto stop = checkSliceTask(run)) return *stop;
    double price = 0.0;
    if (quote) {
        // The lock covers just the copy of the price, so building and sending the order do not
        // hold the quote. A null quote leaves 0.0, which the price test below turns away.
        IData::Lock lock(*quote);
        price = quote->m_dLastPrice;
    }
    // The order goes out at the last price: without one there is nothing to send now.
    if (isAbsentValue(price) || price <= 0) return run.finish(1, run.tag + " 当前价格无效!");
    // The order takes an int volume: this range makes the cast below lossless, so 2147483647
    // passes and 2147483648 is refused.
    if (orderVolume <= 0 || orderVolume > INT_MAX) return run.finish(1, run.tag + " 单笔委托数量非法!");
    reviewOrders(run, orders);

    const auto order = lastPriceOrder(*param, static_cast<int>(orderVolume), price);
    task->order_async(order, guardedCallback(std::move(callback)));
    KD_TASK_LOG(utils::LOG_INFO, function, run.taskTag, "{0}, [order time : {1}]", run.tag, hostNowSeconds());
    // Set before the refusal test, so the caller also gets an order that was refused.
    placedOrder = order;
    // The refusal is read from the order itself, hence only after order_async has had it.
    if (auto refusal = refusalOf(order)) {
        outcome = 2;
        KD_TASK_LOG(utils::LOG_ERROR, function, run.taskTag, "[order] fail order = {0}, msg = {1}", order->toLog(),
                    *refusal);
        return *refusal;
    }
    outcome = 3;
    if (withStockUnit) {
        // Four decimals are always written: price 12.5 and volume 300 start the text with
        // "12.5000委托300", followed by the unit getStockUnit gives.
        const std::string text = fmt::format("{0:#.4f}委托{1}{2}!", price, orderVolume,
                                             getStockUnit(param->m_strMarket, param->m_strCode));
        return logAndDealWithPriceTime(param, quote, order, task, text);
    }
    // Type 100003 gets no unit, everything else 手: 12.5 and 3 give "12.5000委托3!" or
    // "12.5000委托3手!".
    const bool share = isStockType100003(param->m_strMarket, param->m_strCode);
    const std::string text = fmt::format("{0:#.4f}委托{1}{2}!", price, orderVolume, share ? "" : "手");
    return logOrderInfo(param, quote, order, task, text);
}

// The send with withStockUnit false: the unit is 手 or nothing, and the text goes through
// logOrderInfo.
std::string CCommonTradeFunc::timeIntervalTrade(int64_t orderVolume, const boost::shared_ptr<CCodeOrderParam>& param,
                                                const OrderMap& orders, const boost::shared_ptr<CPriceData>& quote,
                                                const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                                int& outcome, boost::shared_ptr<COrderInfo>& placedOrder) {
    return sendAtLastPrice(TIME_INTERVAL_TRADE, orderVolume, param, orders, quote, task, std::move(callback), outcome,
                           placedOrder, false);
}

// The send with withStockUnit true: the unit comes from getStockUnit, and the text goes through
// logAndDealWithPriceTime.
std::string CCommonTradeFunc::pemoAlgorithmTrade(int64_t orderVolume, const boost::shared_ptr<CCodeOrderParam>& param,
                                                 const OrderMap& orders, const boost::shared_ptr<CPriceData>& quote,
                                                 const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                                 int& outcome, boost::shared_ptr<COrderInfo>& placedOrder) {
    return sendAtLastPrice(PEMO_ALGORITHM_TRADE, orderVolume, param, orders, quote, task, std::move(callback), outcome,
                           placedOrder, true);
}

}  // namespace kdservice
