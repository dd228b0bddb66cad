/*
 * Tells from the exchange status record in the account's data whether a market is trading for an
 * operation.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/AccountDataLookup.h"
#include "taskfunc/TaskFunc.h"

#include "corerecs/ExchangeStatus.h"

#include <algorithm>

namespace kdservice {

bool CCommonTradeFunc::isTradingStatus(const boost::shared_ptr<CAccountInfoV2>& account, const std::string& market,
                                       const std::string&, EOperationType operation) {
    // With the check switched off, or without account data or a status record, the market counts
    // as trading.
    if (!isCheckExchange()) return true;
    const auto accountData = findAccountData(account);
    if (!accountData) return true;
    boost::shared_ptr<CExchangeStatus> status;
    if (!accountData->getData(CExchangeStatus::genKey(market, "", ""), status)) return true;
    // An empty list admits every operation; otherwise the operation must be in it.
    const auto& operations = status->m_vOperationTypes;
    // Continuous trading (50) is the one state in which the market counts as trading.
    return status->m_nInstrumentStatus == EXCHANGE_STATUS_2 &&
           (operations.empty() || std::find(operations.begin(), operations.end(), operation) != operations.end());
}

}  // namespace kdservice
