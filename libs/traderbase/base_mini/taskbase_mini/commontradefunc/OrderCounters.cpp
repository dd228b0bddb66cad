/*
 * Sums over a map of orders, from which the slicing steps learn whether a count limit is reached
 * and how much is left to place. Each total is built in one pass and is 0 for an empty map.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "recordhub/OrderDetailHelper.h"

namespace kdservice {

namespace {

// An order that finished with this error counts with its whole volume as ordered.
constexpr int ERROR_COUNTS_WHOLE_VOLUME = 200003;

}  // namespace

int CCommonTradeFunc::getOrderCount(const OrderMap& orders) {
    int count = 0;
    for (const auto& entry : orders)
        if (!wasNeverSent(*entry.second)) ++count;
    return count;
}

int64_t CCommonTradeFunc::getOrderedTime2(const OrderMap& orders) { return getOrderCount(orders); }

int CCommonTradeFunc::getCancelCount(const OrderMap& orders) {
    int count = 0;
    for (const auto& entry : orders) count += entry.second->m_nCancelCount;
    return count;
}

int64_t CCommonTradeFunc::getOrderedVolume(const OrderMap& orders) {
    int64_t volume = 0;
    for (const auto& entry : orders) {
        const auto& order = entry.second;
        // A finished order counts only what it dealt, so its cancelled rest can be ordered again;
        // a live one holds its whole volume. An order of 1000 with 300 dealt adds 1000 while live
        // and 300 once finished.
        const bool dealtOnly = COrderDetailHelper::completed(order) && order->m_nErrorId != ERROR_COUNTS_WHOLE_VOLUME;
        volume += dealtOnly ? order->m_nDealtVolume : order->m_nVolume;
    }
    return volume;
}

int64_t CCommonTradeFunc::getBusinessNum(const OrderMap& orders) {
    int64_t dealt = 0;
    for (const auto& entry : orders) dealt += entry.second->m_nDealtVolume;
    return dealt;
}

int64_t CCommonTradeFunc::getBusinessAndOpenNum(const OrderMap& orders, int64_t& open) {
    open = 0;
    int64_t dealt = 0;
    for (const auto& entry : orders) {
        const auto& order = entry.second;
        dealt += order->m_nDealtVolume;
        // Widened to 64 bits before the subtraction. A finished order has nothing open.
        if (!COrderDetailHelper::completed(order)) open += int64_t{order->m_nVolume} - order->m_nDealtVolume;
    }
    return dealt;
}

}  // namespace kdservice
