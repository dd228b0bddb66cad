#pragma once
// Whether an account's market takes orders, or cancels, for an instrument right now. The answer
// comes from two things the host's data centre keeps: the market trade status of the market
// (which carries the circuit-breaker states) and the account's exchange trading-status records.
// No state of its own: each call asks the locator's services again, so any thread may call.
//
// The trade status flag is a set of two bits: 1 new orders are accepted, 2 cancels are accepted
// (3 both, 0 neither).
#include "corerecs/AccountInfo.h"
#include "corerecs/ExchangeStatus.h"
#include "corerecs/OperationType.h"
#include "corerecs/TradeCodes.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace kdservice {

enum ETradeStatusFlag : int {
    TRADE_STATUS_ORDER = 1,
    TRADE_STATUS_CANCEL = 2,
};

// The account's exchange-status record for the instrument (IDataCenter::getExchangeStatus with
// the account's key); empty when the data centre has none.
boost::shared_ptr<CExchangeStatus> getAccountExchangeStatus(const boost::shared_ptr<CAccountInfo>& account,
                                                            const std::string& market, const std::string& code);

// The time offset of the market for the account: m_nTimeDelta of the account's market-level
// record (key CExchangeStatus::genKey(market, "", "")); 0 without account data or record.
int getAccountExchangeTimeDelta(const boost::shared_ptr<CAccountInfo>& account, const std::string& market);

// The trade status flag for an order or cancel of the operation. A circuit breaker decides first
// for a circuit-breaker instrument: halted to the close (market trade status 5) leaves cancels
// only on "SH" and nothing on the financial futures markets, a breaker in force (4) leaves
// nothing on the financial futures markets. Otherwise the account's exchange record decides,
// '2' when there is none, '1' when the record names operations and not this one.
int getAccountMarketTradeStatus(const boost::shared_ptr<CAccountInfo>& account, const std::string& market,
                                const std::string& code, EOperationType operation);
// The same, writing INFO lines on g_KDStdLogger of how it decided when withLog is true.
int getAccountMarketTradeStatusWithLog(const boost::shared_ptr<CAccountInfo>& account, const std::string& market,
                                       const std::string& code, bool withLog, EOperationType operation);

// The status as text for messages: "熔断" or "熔断至收盘" where a circuit breaker decides, else
// the name of the exchange status of the account's record ('2' when there is none).
std::string getAccountMarketTradeStatusString(const boost::shared_ptr<CAccountInfo>& account,
                                              const std::string& market, const std::string& code);

// The flag of an exchange status: '2', '3' both; '4', '5' orders only; '?' both for an "SH"
// instrument of classifier type 100070, else orders only; any other status neither.
int getMarketTradeStatusFlagByExchangeStatus(EExchangeStatus status, const std::string& market,
                                             const std::string& code);

// The task centre's switch that makes order and cancel decisions ask the status functions;
// false while the locator holds no task centre.
bool isCheckExchange();

// The clock time "hh:mm:ss" in UTC+8 of an epoch time in seconds, whatever the machine's time
// zone; every int has its answer (2147483647 gives "11:14:07").
std::string secondToString(int seconds);

}  // namespace kdservice
