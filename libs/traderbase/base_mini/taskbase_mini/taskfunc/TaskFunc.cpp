/*
 * Works out what an account may do with an instrument by classifying the instrument, reading the
 * market's status and then the account's own record. The flag function and the text function
 * follow the same path: a matching circuit-breaker case returns at once, and the record is fetched
 * when none matched. The two spell out their breaker conditions separately, so a change to one has
 * to be made in the other or flag and text disagree. Services are fetched from the locator on each
 * call; a missing data centre leads to an unknown market status and an empty record, not to an
 * exception.
 */
#include "taskfunc/TaskFunc.h"

#include "commontradefunc/MarketTests.h"

#include "logprint/LogPrint.h"
#include "recordhub/AccountData.h"
#include "recordhub/TradeRules.h"
#include "tbfunc/TraderCenter.h"

#include "utils/Log.h"
#include "utils/Singleton.h"
#include "utils/StockKey.h"
#include "utils/StockTypeCenter.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include <fmt/format.h>

namespace kdservice {

namespace {

// Market trade statuses of IDataCenter::getMarketTradeStatus that carry a circuit breaker.
constexpr int MARKET_CIRCUIT_BREAKER = 4;
constexpr int MARKET_CIRCUIT_BREAKER_TO_CLOSE = 5;
// The offset of UTC+8, the exchanges' clock, from UTC.
constexpr int64_t UTC8_OFFSET_SECONDS = 8 * 3600;

bool isShMarket(const std::string& market) { return market == "SH"; }

bool isTyped(int type, const std::string& market, const std::string& code) {
    return utils::CSingletonT<StockTypeCenter>::instance()->isTypedStock(type, market, code);
}

// Instruments a market-wide circuit breaker stops: A and B shares and funds on "SH" (funds of
// the types 100022, 158, 10037 and 100038 excepted), A and B shares and funds on "SZ", and the
// stock-index futures (IF, IC, IH, IM) of the financial futures market.
bool isCircuitBreakerCode(const std::string& market, const std::string& code) {
    if (isShMarket(market)) {
        if (isTyped(100001, market, code) || isTyped(100002, market, code)) return true;
        // Shares have already returned true here, so the exceptions below can take out funds but
        // never a share.
        if (!isTyped(100004, market, code)) return false;
        // An instrument can answer to several classifier types at once, so being of type 100004
        // does not settle it until these narrower types are ruled out.
        for (int excepted : {100022, 158, 10037, 100038})
            if (isTyped(excepted, market, code)) return false;
        return true;
    }
    if (market == "SZ")
        return isTyped(100001, market, code) || isTyped(100002, market, code) || isTyped(100004, market, code);
    if (isCffexMarket(market) && code.size() >= 2) {
        // The product is the first two characters, compared with case: "IF2406" gives "IF" and
        // matches, "IO2406" gives "IO" and does not.
        const std::string product = code.substr(0, 2);
        return product == "IF" || product == "IC" || product == "IH" || product == "IM";
    }
    return false;
}

// The host's data centre; a locator that has none is a wiring fault, logged, and answers as a
// data centre that knows nothing.
boost::shared_ptr<IDataCenter> dataCenter() {
    auto center = TraderCenter::instance()->getDataCenter();
    if (!center) KD_LOG_ERROR(g_KDStdLogger, "[taskfunc] the locator holds no data centre");
    return center;
}

// The fallback is neither of the two breaker values, so without a data centre the callers pass
// their breaker tests and go on to the account's record.
int marketTradeStatus(const std::string& market) {
    const auto center = dataCenter();
    return center ? center->getMarketTradeStatus(market) : EXCHANGE_STATUS_UNKNOWN;
}

}  // namespace

boost::shared_ptr<CExchangeStatus> getAccountExchangeStatus(const boost::shared_ptr<CAccountInfo>& account,
                                                            const std::string& market, const std::string& code) {
    boost::shared_ptr<CExchangeStatus> status;
    const auto center = dataCenter();
    // The call's result shows in the pointer alone: it starts empty and stays so unless the data
    // centre fills it, which callers must test for.
    if (center && account) center->getExchangeStatus(account->getKey(), market, code, status);
    return status;
}

int getAccountExchangeTimeDelta(const boost::shared_ptr<CAccountInfo>& account, const std::string& market) {
    const auto center = dataCenter();
    if (!center || !account) return 0;
    // Account data is looked up by the account's hash key, while getExchangeStatus above takes its
    // getKey; the two are not interchangeable.
    const auto accountData = center->getAccountData(account->getHashKey(0));
    if (!accountData) return 0;
    boost::shared_ptr<CExchangeStatus> record;
    accountData->getData(CExchangeStatus::genKey(market, "", ""), record);
    return record ? record->m_nTimeDelta : 0;
}

int getAccountMarketTradeStatus(const boost::shared_ptr<CAccountInfo>& account, const std::string& market,
                                const std::string& code, EOperationType operation) {
    return getAccountMarketTradeStatusWithLog(account, market, code, false, operation);
}

int getAccountMarketTradeStatusWithLog(const boost::shared_ptr<CAccountInfo>& account, const std::string& market,
                                       const std::string& code, bool withLog, EOperationType operation) {
    // Read once, so that both breaker tests and the log lines speak of the same value even if the
    // market's status changes during the call.
    const int status = marketTradeStatus(market);
    const bool circuit = isCircuitBreakerCode(market, code);
    // Hands its argument back, so a breaker branch can log and return in one expression.
    const auto logBreaker = [&](int flag) {
        if (withLog)
            KD_LOG_INFO(g_KDStdLogger,
                        "[taskfunc][account|{0}] [{1}] status = {2}, circuit = true, affected = true, v = {3}.",
                        LOGPRINT::accountLogKey(account), utils::zuStockKey(market, code), status, flag);
        return flag;
    };
    // Being a circuit-breaker instrument is not enough to be decided here. An "SH" share at status
    // 4 and an "SZ" share at 4 or 5 fall through to the account's record, and their circuit mark
    // then shows only in the last log line. At status 5 an "SH" share returns 2 and an IF future
    // returns 0.
    if (circuit && status == MARKET_CIRCUIT_BREAKER && isCffexMarket(market)) return logBreaker(0);
    if (circuit && status == MARKET_CIRCUIT_BREAKER_TO_CLOSE) {
        if (isShMarket(market)) return logBreaker(TRADE_STATUS_CANCEL);
        if (isCffexMarket(market)) return logBreaker(0);
    }

    // Stays as it is when the account has no record, which the switch turns into 3: orders and
    // cancels both accepted.
    int exchangeStatus = EXCHANGE_STATUS_2;
    if (const auto record = getAccountExchangeStatus(account, market, code)) {
        const auto& operations = record->m_vOperationTypes;
        // An empty list means the record covers every operation. A record that lists others gives
        // EXCHANGE_STATUS_1, which the switch below sends to its default, so the flag is 0
        // whatever status the record itself holds.
        const bool applies =
            operations.empty() || std::find(operations.begin(), operations.end(), operation) != operations.end();
        exchangeStatus = applies ? record->m_nInstrumentStatus : EXCHANGE_STATUS_1;
        // Logs the record's own status; the last log line shows the one actually used, so the two
        // differ when the record does not apply to the operation.
        if (withLog)
            KD_LOG_INFO(g_KDStdLogger, "[taskfunc] op = {0} ,status = {1} {2} {3}.", static_cast<int>(operation),
                        record->m_strExchangeId, record->m_strEnterTime, record->m_nInstrumentStatus);
    }
    const int flag =
        getMarketTradeStatusFlagByExchangeStatus(static_cast<EExchangeStatus>(exchangeStatus), market, code);
    if (withLog)
        KD_LOG_INFO(g_KDStdLogger,
                    "[taskfunc][account|{0}] [{1}] status = {2}, circuit = {3}, affected = false, exchange_status = "
                    "{4}, v = {5}.",
                    LOGPRINT::accountLogKey(account), utils::zuStockKey(market, code), status,
                    circuit ? "true" : "false", exchangeStatus, flag);
    return flag;
}

std::string getAccountMarketTradeStatusString(const boost::shared_ptr<CAccountInfo>& account,
                                              const std::string& market, const std::string& code) {
    const int status = marketTradeStatus(market);
    if (isCircuitBreakerCode(market, code)) {
        if (status == MARKET_CIRCUIT_BREAKER && isCffexMarket(market)) return "熔断";
        if (status == MARKET_CIRCUIT_BREAKER_TO_CLOSE && (isShMarket(market) || isCffexMarket(market)))
            return "熔断至收盘";
    }
    // No operation is passed in, so the record's status is named as it stands, even where the flag
    // function would replace it because the record lists other operations.
    const auto record = getAccountExchangeStatus(account, market, code);
    return exchangeStatusToString(record ? record->m_nInstrumentStatus : EXCHANGE_STATUS_2);
}

int getMarketTradeStatusFlagByExchangeStatus(EExchangeStatus status, const std::string& market,
                                             const std::string& code) {
    constexpr int both = TRADE_STATUS_ORDER | TRADE_STATUS_CANCEL;
    switch (status) {
        case EXCHANGE_STATUS_2:
        case EXCHANGE_STATUS_3:
            return both;
        case EXCHANGE_STATUS_4:
        case EXCHANGE_STATUS_5:
            return TRADE_STATUS_ORDER;
        case EXCHANGE_STATUS_UNKNOWN:
            return isShMarket(market) && isTyped(100070, "SH", code) ? both : TRADE_STATUS_ORDER;
        // EXCHANGE_STATUS_1 ends here too, and the handling of records that do not apply relies on
        // it.
        default:
            return 0;
    }
}

bool isCheckExchange() {
    const auto taskCenter = TraderCenter::instance()->getTaskCenter();
    return taskCenter && taskCenter->isCheckExchange();
}

// Shifts the time by eight hours and then splits it as UTC, so the machine's zone is never
// consulted. The date is dropped: 0 gives "08:00:00" and 57600 gives "00:00:00" of the next day.
// gmtime_r fills the local buffer, where gmtime would share a static one between threads.
std::string secondToString(int seconds) {
    // In 64 bits: an unset bound (INT_MAX) plus the offset does not fit an int.
    const std::time_t local = static_cast<std::time_t>(int64_t{seconds} + UTC8_OFFSET_SECONDS);
    std::tm parts{};
    gmtime_r(&local, &parts);
    return fmt::format("{:02d}:{:02d}:{:02d}", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}  // namespace kdservice
