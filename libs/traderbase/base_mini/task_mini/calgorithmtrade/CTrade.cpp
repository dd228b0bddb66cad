/*
 * Keeps the volume still to place per operation in step with the orders sent, and builds the texts
 * and keys that name orders and parameters. As an order changes, recalculateOperation replaces
 * what that order counted before with what it counts now. Methods that read an order hold its lock
 * while they do so, and an empty order is answered before any lock is taken.
 */
#include "calgorithmtrade/CTrade.h"

#include "taskimp/TaskImp.h"

#include "recordhub/OrderDetailHelper.h"
#include "utils/StockKey.h"

#include <fmt/format.h>

namespace kdservice {
namespace {

// An order that ended with this error counts its whole volume.
constexpr int ERROR_COUNTS_WHOLE_VOLUME = 200003;

std::string accountId(const boost::shared_ptr<CAccountInfo>& account) {
    return account ? account->m_strAccountId : std::string();
}

std::string connectMarketAsHk(const std::string& market) {
    if (market == "HGT" || market == "SSEHKEX" || market == "SGT" || market == "SZSEHKEX") return "HK";
    return market;
}

}  // namespace

CTrade::CTrade(int dataType, ETradeType tradeType) : m_nDataType(dataType), m_eTradeType(tradeType) {}

int CTrade::getOrderStatus(const std::string& /*key*/) { return -1; }

void CTrade::setOrderStatus(const std::string& /*key*/, int /*status*/) {}

void CTrade::recalculateOperation(const boost::shared_ptr<COrderInfo>& order, std::vector<SOperation>& operations,
                                  utils::TStringMapSum<int>& counted) {
    if (!order || operations.empty()) return;
    int direction = 0;
    int offsetFlag = 0;
    int volume = 0;
    uint64_t key = 0;
    {
        IData::Lock lock(*order);
        direction = order->m_eEntrustBS;
        offsetFlag = order->m_nOffsetFlag;
        // An order still working counts in full, since its open rest may yet be dealt; counting
        // only the dealt part would free that rest for a second order.
        const bool complete = COrderDetailHelper::completed(order) && order->m_nErrorId != ERROR_COUNTS_WHOLE_VOLUME;
        volume = complete ? order->m_nDealtVolume : order->m_nVolume;
        key = order->getHashKey(0);
    }
    for (auto& operation : operations) {
        if (operation.m_eEntrustBS != direction || operation.m_nOffsetFlag != offsetFlag) continue;
        // The old total is put back before the new one is taken off. With 500 left and this order
        // counted at 300, the volume rises to 800; if the order completes with 100 dealt, the
        // total becomes 100 and 700 is left.
        operation.m_nVolume += counted.sum();
        counted.update(key, volume);
        operation.m_nVolume -= counted.sum();
        // Stopping at the first match keeps one order from being taken off two operations.
        return;
    }
}

std::string CTrade::logTag() const {
    const auto task = m_taskImp.lock();
    return task ? task->logTag() : std::string();
}

std::string CTrade::codeTag(const boost::shared_ptr<COrderInfo>& order) const {
    if (!order) return "[] []";
    IData::Lock lock(*order);
    return fmt::format("[{0}] [{1}]", accountId(order->m_accountInfo),
                       utils::zuStockKey(order->m_strMarket, order->m_strCode));
}

std::string CTrade::codeTag(const CCodeOrderParam& param) const {
    return fmt::format("[{0}] [{1}]", accountId(param.m_accountInfo), utils::zuStockKey(param.m_strMarket, param.m_strCode));
}

std::string CTrade::genKey(const boost::shared_ptr<COrderInfo>& order) const {
    if (!order) return {};
    IData::Lock lock(*order);
    return accountId(order->m_accountInfo) + connectMarketAsHk(order->m_strMarket) + order->m_strCode +
           std::to_string(int(order->m_eOperationType));
}

std::string CTrade::genKey(const CCodeOrderParam& param) const {
    return accountId(param.m_accountInfo) + param.m_strMarket + param.m_strCode +
           std::to_string(int(param.m_eOperationType));
}

}  // namespace kdservice
