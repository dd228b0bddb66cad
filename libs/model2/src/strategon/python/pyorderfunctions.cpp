/*
 * Values an account from the trade commander's position and account maps and supplies the small
 * lookups the order helpers share. Each valuation asks the commander afresh and reports failure as
 * -1.0 with a text in errorMsg and an error line in the log, so 0.0 stays free to mean that
 * nothing matched. The price-style and default-account lookups need no commander.
 */
#include "python/pyorderfunctions.h"

#include "enginelog.h"
#include "motorlib/TradeCommander.h"
#include "python/owningstrategy.h"
#include "python/pyfunctab.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <array>
#include <memory>
#include <utility>

namespace py = pybind11;

namespace se {
namespace {

constexpr const char* kTag = "[pyOrderFunctions][";

// Appends the query's no-account text and logs it; the query's result.
double noAccount(const char* query, std::string& errorMsg) {
    // Appended, so text that the caller already gathered in errorMsg survives this failure.
    errorMsg += std::string(kTag) + query + "]没有获取到资金账号！";
    KD_LOG_ERROR(engineLogger(), "{}{}]accountPtr is NULL!", kTag, query);
    return -1.0;
}

// The account's positions, or null (with the query's failure) when there are none to read.
std::unique_ptr<TradeCommander::PositionDetails> positionsOf(const char* query, const std::string& accountID,
                                                            const std::string& accountType, std::string& errorMsg) {
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    auto positions = std::make_unique<TradeCommander::PositionDetails>();
    // A call that succeeds with an empty map is no failure: the caller gets a non-null pointer and
    // its sum stays 0.0.
    if (!commander || !commander->getPositionDetail(accountID, accountType, *positions)) {
        noAccount(query, errorMsg);
        return nullptr;
    }
    return positions;
}

bool isPositionOf(const CPositionDetail& position, const std::string& code) {
    const std::string& instrument = position.m_strInstrumentID;
    const std::string& exchange = position.m_strExchangeID;
    // Compared in pieces, so no joined string is built for each position. The length test comes
    // first and makes the later indexing valid: 600000 and SH need 6 + 1 + 2 = 9 characters, with
    // the dot at index 6. An empty code never matches, as at least the dot is needed.
    return code.size() == instrument.size() + 1 + exchange.size() && code.compare(0, instrument.size(), instrument) == 0 &&
           code[instrument.size()] == '.' && code.compare(instrument.size() + 1, exchange.size(), exchange) == 0;
}

}  // namespace

double getMarketValue(const std::string& accountID, const std::string& accountType, std::string& errorMsg,
                      const std::string code) {
    const auto positions = positionsOf("getMarketValue", accountID, accountType, errorMsg);
    if (!positions) return -1.0;
    double value = 0.0;
    for (const auto& entry : *positions)
        if (entry.second && (code.empty() || isPositionOf(*entry.second, code))) value += entry.second->m_dMarketValue;
    return value;
}

double getMarketCanOrderValue(const std::string& accountID, const std::string& accountType, std::string& errorMsg,
                              const std::string code) {
    const auto positions = positionsOf("getMarketCanOrderValue", accountID, accountType, errorMsg);
    if (!positions) return -1.0;
    double value = 0.0;
    // An empty code gets no exception here as it does in getMarketValue, so its sum stays 0.0. A
    // position with 300 usable at a last price of 10.5 adds 3150.
    for (const auto& entry : *positions)
        if (entry.second && isPositionOf(*entry.second, code))
            value += static_cast<double>(entry.second->m_nCanUseVolume) * entry.second->m_dLastPrice;
    return value;
}

double getAvailableCash(const std::string& accountID, const std::string& accountType, std::string& errorMsg) {
    const char* const query = "getAvailableCash";
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    if (!commander) return noAccount(query, errorMsg);
    std::string key;
    TradeCommander::AccountDetails accounts;
    // The key and the map are two separate answers; both must succeed before the key is looked up
    // in the map.
    const bool keyed = commander->getAccountKey(accountID, accountType, key);
    const bool listed = commander->getAccountDetail(accountID, accountType, accounts);
    if (!keyed || !listed) return noAccount(query, errorMsg);
    const auto found = accounts.find(key);
    if (found == accounts.end()) {
        errorMsg = std::string(kTag) + query + "]没有获取到资金账号信息！";
        KD_LOG_ERROR(engineLogger(), "{}{}]accountInfoPtr is NULL!", kTag, query);
        return -1.0;
    }
    // The entry exists here, so a null record counts as no cash and not as a failure.
    return found->second ? found->second->m_dAvailable : 0.0;
}

int priceStyleToPrType(const std::string& priceStyle) {
    static const std::array<const char*, 15> kStyles = {"SALE5", "SALE4", "SALE3", "SALE2", "SALE1",
                                                        "LATEST", "BUY1", "BUY2", "BUY3", "BUY4",
                                                        "BUY5", "FIX", "MARKET", "HANG", "COMPETE"};
    const std::string style = utils::toUpper(priceStyle);
    // The index is the returned price type, so the order of kStyles must not change: fix becomes
    // FIX, found at index 11.
    for (size_t i = 0; i < kStyles.size(); ++i)
        if (style == kStyles[i]) return static_cast<int>(i);
    return -1;
}

std::string getContextAccountId(py::object contextInfo) {
    const auto requestId = contextInfo.attr("request_id").cast<std::string>();
    const std::shared_ptr<Strategon> strategy = owningStrategy(requestId);
    return strategy ? strategy->getContextInfo().account_id : std::string();
}

namespace orderhelper {

int refuse(const std::string& text, const py::object& contextInfo) {
    sendBarMessage(text, contextInfo);
    return -1;
}

std::string errorText(const char* name, const std::string& text) {
    return std::string("[系统][ERROR][") + name + "]" + text;
}

}  // namespace orderhelper

}  // namespace se
