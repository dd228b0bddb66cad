/*
 * Decides whether to pull a working order by pricing its parameter afresh and comparing the result
 * with the price the order carries. The guards on order count and market status run first, so no
 * price is computed when a cancel is ruled out anyway. Each exit passes through one lambda that
 * logs the reason and hands back the answer. Nothing is cancelled here; the caller acts on the
 * result.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/AbsentValue.h"
#include "taskfunc/TaskFunc.h"
#include "taskimp/TaskImp.h"

#include "recordhub/DataHelper.h"

#include <cfloat>
#include <climits>

namespace kdservice {

namespace {

// Gaps up to this size count as equal, so floating-point noise does not trigger a cancel.
constexpr double PRICE_TOLERANCE = 1e-5;

}  // namespace

// Its lines put the task's tag before the function's name.
bool CCommonTradeFunc::shouldCancelOrder(const boost::shared_ptr<COrderInfo>& order,
                                         const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                         const boost::shared_ptr<CPriceData>& quote,
                                         const boost::shared_ptr<TaskImp>& task) {
    const char* const operation = "kdservice::CCommonTradeFunc::shouldCancelOrder";
    const std::string taskTag = task ? task->logTag() : std::string();
    const std::string tag = paramLogTag(param);
    const auto decide = [&](bool cancel, const std::string& text) {
        KD_TASK_LOG(utils::LOG_INFO, taskTag, operation, "{0}", text);
        return cancel;
    };

    // INT_MAX means no limit; at a real limit, a cancelled order could not be replaced by a new
    // slice.
    if (param->m_nMaxOrderCount != INT_MAX && getOrderCount(orders) >= param->m_nMaxOrderCount)
        return decide(false, tag + " NOT cancel, reach max order count");
    if (isCheckExchange()) {
        const int status = getAccountMarketTradeStatus(param->m_accountInfo, param->m_strMarket, param->m_strCode,
                                                       param->m_eOperationType);
        if (!(status & TRADE_STATUS_CANCEL))
            return decide(false, fmt::format("{0} NOT cancel, invalid market status [{1}]", tag, status));
    }
    // The price a new slice would get now; a routine that leaves the price keeps it absent.
    double price = DBL_MAX;
    double rawPrice = DBL_MAX;
    std::string error;
    if (!getOrderPrice(param, quote, price, rawPrice, error, nullptr))
        return decide(false, fmt::format("{0} NOT cancel, {1}", tag, error));
    if (isAbsentValue(price)) return decide(false, tag + " NOT cancel, invalid price");
    // For an order at 10.00 and a new price of 10.02, a buy is cancelled and a sell kept; at 9.98
    // it is the reverse. An equal price keeps the order.
    const double gain = price - order->m_dPrice;
    const bool better = DataHelper::isBuy(param->m_eOperationType) ? gain > PRICE_TOLERANCE : gain < -PRICE_TOLERANCE;
    if (better)
        return decide(true, fmt::format("{0} DO cancel, [{1:#.4f}] better than [{2:#.4f}]", tag, price, order->m_dPrice));
    return decide(false, fmt::format("{0} NOT cancel, [{1:#.4f}] worse than [{2:#.4f}]", tag, price, order->m_dPrice));
}

}  // namespace kdservice
