// The paper commander's account book: the simulated broker counter's accounts and positions as
// the engine's order helpers ask for them.
#include "PaperTradeCommander.h"

#include "tradeunit/TradeUnit.h"
#include "utils/StringHelper.h"

#include <boost/make_shared.hpp>

namespace se {
namespace {

constexpr int kStockBrokerType = 2;

// The broker type an account type names; 0 for a type the book does not know.
int brokerTypeOf(const std::string& accountType) {
    const std::string type = utils::toUpper(accountType);
    if (type == "STOCK") return kStockBrokerType;
    if (type == "CREDIT") return BROKER_TYPE_CREDIT;
    return 0;
}

std::string accountKey(int brokerType, const std::string& accountID) {
    return std::to_string(brokerType) + "_" + accountID;
}

}  // namespace

int PaperTradeCommander::getUiMinUnit(const std::string& market, const std::string& code, bool isBuy) {
    return kdservice::getUiMinUnit(market, code, isBuy);
}

bool PaperTradeCommander::getAccountKey(const std::string& accountID, const std::string& accountType,
                                        std::string& key) {
    const int brokerType = brokerTypeOf(accountType);
    host::CounterAccount account;
    if (brokerType == 0 || !m_counter || !m_counter->account(accountID, account)) return false;
    key = accountKey(brokerType, accountID);
    return true;
}

bool PaperTradeCommander::getAccountDetail(const std::string& accountID, const std::string& accountType,
                                           AccountDetails& accounts) {
    const int brokerType = brokerTypeOf(accountType);
    host::CounterAccount account;
    if (brokerType == 0 || !m_counter || !m_counter->account(accountID, account)) return false;
    const boost::shared_ptr<CAccountDetail> record = brokerType == BROKER_TYPE_CREDIT
                                                         ? boost::make_shared<CCreditAccountDetail>()
                                                         : boost::make_shared<CAccountDetail>();
    record->m_strAccountID = accountID;
    record->m_nBrokerType = brokerType;
    record->m_dAvailable = account.funds;
    accounts[accountKey(brokerType, accountID)] = record;
    return true;
}

bool PaperTradeCommander::getPositionDetail(const std::string& accountID, const std::string& accountType,
                                            PositionDetails& positions) {
    std::vector<host::CounterHolding> holdings;
    if (brokerTypeOf(accountType) == 0 || !m_counter || !m_counter->holdings(accountID, holdings)) return false;
    std::shared_ptr<const PriceSource> prices;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        prices = m_priceSource;
    }
    for (const auto& holding : holdings) {
        auto record = boost::make_shared<CPositionDetail>();
        record->m_strAccountID = accountID;
        record->m_strExchangeID = holding.exchangeId;
        record->m_strInstrumentID = holding.instrumentId;
        record->m_nVolume = holding.volume;
        record->m_nCanUseVolume = holding.canUse;
        record->m_dLastPrice = prices ? (*prices)(holding.exchangeId, holding.instrumentId) : 0.0;
        record->m_dMarketValue = static_cast<double>(holding.volume) * record->m_dLastPrice;
        positions[holding.instrumentId + "." + holding.exchangeId] = std::move(record);
    }
    return true;
}

void PaperTradeCommander::setPriceSource(PriceSource source) {
    auto shared = source ? std::make_shared<const PriceSource>(std::move(source)) : nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    m_priceSource = std::move(shared);
}

}  // namespace se
