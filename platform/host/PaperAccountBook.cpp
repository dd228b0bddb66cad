// The paper commander's account book: the simulated broker counter's funds and positions of an
// opened account, as the account queries and the engine's order helpers ask for them.
#include "PaperTradeCommander.h"

#include "tradeunit/TradeUnit.h"
#include "utils/StringHelper.h"

#include <boost/make_shared.hpp>


namespace se {
namespace {

// The broker type an account type names; 0 for a type without one.
int brokerTypeOf(const std::string& accountType) {
    // Case does not matter: "stock" and "STOCK" both give 2.
    const std::string type = utils::toUpper(accountType);
    if (type == "FUTURE") return 1;
    if (type == "STOCK") return 2;
    if (type == "CREDIT") return BROKER_TYPE_CREDIT;
    return 0;
}

// Joins the broker type and the ID, so a stock account 1001 gets the key "2_1001". The type keeps
// a stock and a credit account with the same ID apart.
std::string accountKey(const std::string& accountID, const std::string& accountType) {
    return std::to_string(brokerTypeOf(accountType)) + "_" + accountID;
}

}  // namespace

int PaperTradeCommander::getUiMinUnit(const std::string& market, const std::string& code, bool isBuy) {
    return kdservice::getUiMinUnit(market, code, isBuy);
}

// Succeeds for an account that is opened here under this type and also known to the counter. On
// failure the key is left as it was.
bool PaperTradeCommander::getAccountKey(const std::string& accountID, const std::string& accountType,
                                        std::string& key) {
    host::CounterAccount account;
    if (!m_counter || !isOpened(accountID, accountType) || !m_counter->account(accountID, account)) return false;
    key = accountKey(accountID, accountType);
    return true;
}

// Adds or replaces one entry under the account's key and leaves the other entries of the map
// alone. The record is a snapshot of the valuation made in this call.
bool PaperTradeCommander::getAccountDetail(const std::string& accountID, const std::string& accountType,
                                           AccountDetails& accounts) {
    host::CounterValuation valuation;
    if (!m_counter || !isOpened(accountID, accountType) || !valueAccount(accountID, valuation)) return false;
    const int brokerType = brokerTypeOf(accountType);
    // A credit account gets the derived class, so that code which casts the record by its broker
    // type finds the type it expects.
    const boost::shared_ptr<CAccountDetail> record = brokerType == BROKER_TYPE_CREDIT
                                                         ? boost::make_shared<CCreditAccountDetail>()
                                                         : boost::make_shared<CAccountDetail>();
    *record = accountRecord(accountID, valuation);  // the funds fields; a credit record keeps its own figures at 0
    // Has to follow the assignment above, which copies the whole base record and would overwrite
    // the broker type.
    record->m_nBrokerType = brokerType;
    accounts[accountKey(accountID, accountType)] = record;
    return true;
}

// Entries are keyed by instrument ID and added to what the map already holds. Holdings with volume
// 0 are skipped, so an account without positions still returns true and adds nothing.
bool PaperTradeCommander::getPositionDetail(const std::string& accountID, const std::string& accountType,
                                            PositionDetails& positions) {
    host::CounterValuation valuation;
    if (!m_counter || !isOpened(accountID, accountType) || !valueAccount(accountID, valuation)) return false;
    for (const auto& holding : valuation.holdings)
        if (holding.volume != 0)
            positions[holding.instrumentId] =
                boost::make_shared<CPositionDetail>(positionRecord(accountID, holding));
    return true;
}

// Has the counter value the account at the latest prices. Callers check m_counter first, as it is
// used here without a test.
bool PaperTradeCommander::valueAccount(const std::string& accountID, host::CounterValuation& valuation) const {
    LastPriceSource prices;
    {
        // The price source is copied under the lock and called without it, so a slow source does
        // not block the commander and may call back into it.
        std::lock_guard<std::mutex> lock(m_lock);
        prices = m_lastPrice;
    }
    // The counter asks for prices by its own exchange ID; exchangeOf turns that into the one the
    // price source is asked with. Without a source the price is 0.
    const auto priced = [this, &prices](const std::string& exchange, const std::string& instrument) {
        return prices ? prices(exchangeOf(exchange, instrument), instrument) : 0.0;
    };
    if (!m_counter->valuation(accountID, priced, valuation)) return false;
    // The holdings get the same exchange IDs that were used for pricing, so position records and
    // price lookups agree.
    for (auto& holding : valuation.holdings) holding.exchangeId = exchangeOf(holding.exchangeId, holding.instrumentId);
    return true;
}

CPositionDetail PaperTradeCommander::positionRecord(const std::string& accountID,
                                                    const host::CounterHolding& holding) const {
    CPositionDetail position;
    position.m_strAccountID = accountID;
    position.m_strExchangeID = holding.exchangeId;
    position.m_strInstrumentID = holding.instrumentId;
    position.m_nVolume = holding.volume;
    position.m_nCanUseVolume = holding.canUse;
    position.m_nFrozenVolume = holding.frozen;
    position.m_dLastPrice = holding.lastPrice;
    position.m_dMarketValue = holding.marketValue;
    // The counter keeps one cost and one open price for a holding, so both fields of each pair
    // carry the same figure.
    position.m_dOpenCost = position.m_dPositionCost = holding.cost;
    position.m_dOpenPrice = position.m_dAvgOpenPrice = holding.openPrice;
    // A holding that cost 10000 and is now worth 10500 shows a profit of 500; a fall in value
    // makes it negative.
    position.m_dPositionProfit = holding.marketValue - holding.cost;
    return position;
}

// Leaves the broker type to getAccountDetail, which knows the account type.
CAccountDetail PaperTradeCommander::accountRecord(const std::string& accountID,
                                                  const host::CounterValuation& valuation) const {
    CAccountDetail record;
    record.m_strAccountID = accountID;
    record.m_dAvailable = valuation.available;
    record.m_dFrozenCash = valuation.frozenFunds;
    record.m_dInstrumentValue = record.m_dStockValue = valuation.marketValue;
    record.m_dBalance = record.m_dAssetBalance = valuation.totalAssets;
    return record;
}

}  // namespace se
