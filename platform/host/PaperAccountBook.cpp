// The paper commander's account book: the simulated broker counter's funds and positions of an
// opened account, as the account queries and the engine's order helpers ask for them.
#include "PaperTradeCommander.h"

#include "tradeunit/TradeUnit.h"
#include "utils/StringHelper.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace se {
namespace {

// The broker type an account type names; 0 for a type without one.
int brokerTypeOf(const std::string& accountType) {
    const std::string type = utils::toUpper(accountType);
    if (type == "FUTURE") return 1;
    if (type == "STOCK") return 2;
    if (type == "CREDIT") return BROKER_TYPE_CREDIT;
    return 0;
}

std::string accountKey(const std::string& accountID, const std::string& accountType) {
    return std::to_string(brokerTypeOf(accountType)) + "_" + accountID;
}

}  // namespace

int PaperTradeCommander::getUiMinUnit(const std::string& market, const std::string& code, bool isBuy) {
    return kdservice::getUiMinUnit(market, code, isBuy);
}

bool PaperTradeCommander::getAccountKey(const std::string& accountID, const std::string& accountType,
                                        std::string& key) {
    host::CounterAccount account;
    if (!m_counter || !isOpened(accountID, accountType) || !m_counter->account(accountID, account)) return false;
    key = accountKey(accountID, accountType);
    return true;
}

bool PaperTradeCommander::getAccountDetail(const std::string& accountID, const std::string& accountType,
                                           AccountDetails& accounts) {
    host::CounterAccount account;
    if (!m_counter || !isOpened(accountID, accountType) || !m_counter->account(accountID, account)) return false;
    const int brokerType = brokerTypeOf(accountType);
    const boost::shared_ptr<CAccountDetail> record = brokerType == BROKER_TYPE_CREDIT
                                                         ? boost::make_shared<CCreditAccountDetail>()
                                                         : boost::make_shared<CAccountDetail>();
    *record = accountRecord(account);  // the funds fields; a credit record keeps its own figures at 0
    record->m_nBrokerType = brokerType;
    accounts[accountKey(accountID, accountType)] = record;
    return true;
}

bool PaperTradeCommander::getPositionDetail(const std::string& accountID, const std::string& accountType,
                                            PositionDetails& positions) {
    std::vector<host::CounterHolding> holdings;
    if (!m_counter || !isOpened(accountID, accountType) || !m_counter->holdings(accountID, holdings)) return false;
    LastPriceSource prices;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        prices = m_lastPrice;
    }
    for (const auto& holding : holdings) {
        if (holding.volume == 0) continue;
        auto record = boost::make_shared<CPositionDetail>(
            positionRecord(accountID, exchangeOf(holding), holding.instrumentId, holding.volume));
        record->m_nCanUseVolume = holding.canUse;
        const double last = prices ? prices(record->m_strExchangeID, holding.instrumentId) : 0;
        record->m_dLastPrice = last > 0 && std::isfinite(last) ? last : 0;
        record->m_dMarketValue = static_cast<double>(holding.volume) * record->m_dLastPrice;
        positions[holding.instrumentId] = std::move(record);
    }
    return true;
}

}  // namespace se
