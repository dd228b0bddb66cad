/*
 * Tells whether an order is final and writes its log line. The two overloads of completed judge by
 * different evidence: the completion time for a COrderInfo, the status for a COrderDetailV2.
 */
#include "recordhub/OrderDetailHelper.h"

#include "logprint/LogPrint.h"

#include "utils/StockKey.h"

#include <fmt/format.h>

namespace kdservice {

bool COrderDetailHelper::completed(const boost::shared_ptr<COrderInfo>& order) {
    // A time of 0.0 means not finished. A null order gives false as well, so a caller that counts
    // open orders has to skip nulls itself.
    return order && order->m_dCompleteTime != 0.0;
}

bool COrderDetailHelper::completed(const boost::shared_ptr<COrderDetailV2>& order) {
    if (!order) return false;
    // A partly filled order (55) or one awaiting its cancel (51, 52) still counts as open; 53 is
    // final because the rest has been cancelled.
    switch (order->m_eOrderStatus) {
        case ENTRUST_STATUS_53:
        case ENTRUST_STATUS_54:
        case ENTRUST_STATUS_SUCCEEDED:
        case ENTRUST_STATUS_JUNK:
            return true;
        default:
            return false;
    }
}

std::string COrderDetailHelper::getLogString(const boost::shared_ptr<COrderInfo>& order) {
    if (!order) return std::string();
    // Held until the text is complete, so all fields come from one state of the order.
    IData::Lock lock(*order);
    return fmt::format(
        "[{0}] [{1}] op = {2}, price = {3}, volume = {4}, dealt = {5}, brokerPriceType = {6}, orderNumber = {7}, "
        "error = {8} {9}",
        LOGPRINT::accountLogKey(order->m_accountInfo), utils::zuStockKey(order->m_strMarket, order->m_strCode),
        static_cast<int>(order->m_eOperationType), order->m_dPrice, order->m_nVolume, order->m_nDealtVolume,
        static_cast<int>(order->m_eBrokerPriceType), order->m_zuTag ? order->m_zuTag->m_strOrderNumber : std::string(),
        order->m_nErrorId, order->m_strErrorMsg);
}

}  // namespace kdservice
