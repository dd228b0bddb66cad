// The paper broker's baskets by name, and the exchange rates and income-swap strategies it
// answers from the host's tables.
#include "PaperTradeCommander.h"

#include "utils/StringHelper.h"

#include <boost/make_shared.hpp>

namespace se {

// Stored under the basket's own name, so setting a second basket of the same name replaces the
// first. A nameless one is turned away before the lock is taken and changes nothing.
bool PaperTradeCommander::setBasket(const se::CBasketSetting& basket) {
    if (basket.m_strName.empty()) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_baskets[basket.m_strName] = basket;
    return true;
}

// On an unknown name the caller's basket is left as it was, so only the return value tells a miss
// from a hit.
bool PaperTradeCommander::getBasket(const std::string& name, se::CBasketSetting& basket) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_baskets.find(name);
    if (found == m_baskets.end()) return false;
    basket = found->second;
    return true;
}

void PaperTradeCommander::getHKDCNYRate(const std::string& accountID, const std::string& accountType,
                                        std::map<std::string, double>& rates) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The account type is upper-cased here and in setHKDCNYRates alike, so "stock" and "STOCK"
    // reach one entry; folding on one side only would make lookups miss. The account id is matched
    // exactly.
    const auto found = m_hkdCnyRates.find({accountID, utils::toUpper(accountType)});
    // insert keeps keys the caller's map already holds: with "buy" at 0.90 there and 0.92 in the
    // table, 0.90 stays.
    if (found != m_hkdCnyRates.end()) rates.insert(found->second.begin(), found->second.end());
}

bool PaperTradeCommander::querySwapStrategy(const std::string& accountID,
                                            std::vector<boost::shared_ptr<se::SwapQueryStrategyResp>>& strategies) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_swapStrategies.find(accountID);
    if (found == m_swapStrategies.end()) return false;
    // Appends copies to what the caller's vector holds. An account set with an empty list still
    // answers true, unlike an unknown one.
    for (const auto& strategy : found->second)
        strategies.push_back(boost::make_shared<se::SwapQueryStrategyResp>(strategy));
    return true;
}

void PaperTradeCommander::setHKDCNYRates(const std::string& accountID, const std::string& accountType,
                                         const std::map<std::string, double>& rates) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_hkdCnyRates[{accountID, utils::toUpper(accountType)}] = rates;
}

void PaperTradeCommander::setSwapStrategies(const std::string& accountID,
                                            const std::vector<se::SwapQueryStrategyResp>& strategies) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_swapStrategies[accountID] = strategies;
}

}  // namespace se
