/*
 * Translates baskets between Python dicts and CBasketSetting, and copies the commander's exchange
 * rates into a dict. setBasket builds the whole setting first and only then looks for the
 * commander, so conversion errors come up before anything is sent. getBasket goes the other way
 * and returns fewer fields than setBasket accepts.
 */
#include "python/pybaskets.h"

#include "function/pyfunction.h"
#include "motorlib/BasketRecords.h"
#include "python/pyfunctab.h"

#include <map>
#include <memory>

namespace py = pybind11;

namespace se {
namespace {

// The entry a stock element describes; false for one without a required key.
bool readBasketEntry(const py::dict& element, const std::string& basketName, CBasketStockData& entry) {
    // The four keys are checked before any value is read, so an incomplete element is refused
    // without raising a conversion error.
    for (const char* key : {"stock", "weight", "quantity", "optType"})
        if (!element.contains(key)) return false;
    // "600000.SH" is split into code "600000" and market "SH"; getBasket joins them again in that
    // order.
    splitStockCode(element["stock"].cast<std::string>(), entry.m_strMarket, entry.m_strCode);
    entry.m_strBasketName = basketName;
    entry.m_dWeight = element["weight"].cast<double>();
    // An integer cast: a quantity of 100 is taken, while 100.0 raises an error.
    entry.m_nQuantity = element["quantity"].cast<int64_t>();
    entry.m_nOptType = element["optType"].cast<int>();
    // Without these optional keys the entry keeps the values it was constructed with.
    if (element.contains("triggerPrice")) entry.m_dTriggerPrice = element["triggerPrice"].cast<double>();
    if (element.contains("triggerType")) entry.m_nTriggerType = element["triggerType"].cast<int>();
    return true;
}

}  // namespace

bool setBasket(const py::dict& basket) {
    if (!basket.contains("name") || !basket.contains("stocks")) return false;
    CBasketSetting setting;
    setting.m_strName = basket["name"].cast<std::string>();
    const py::object stocks = basket["stocks"];
    const py::list entries(stocks);  // a list as it is, another iterable as a new list
    if (basket.contains("brokerType")) setting.m_nBrokerType = basket["brokerType"].cast<int>();
    for (size_t i = 0; i < entries.size(); ++i) {
        const py::object item = entries[i];
        const py::dict element(item);  // a dict as it is, anything else through dict()
        CBasketStockData entry;
        // Incomplete elements are skipped silently, so the basket can be sent with fewer stocks
        // than the script listed, or with none.
        if (readBasketEntry(element, setting.m_strName, entry)) setting.m_vecStocks.push_back(std::move(entry));
    }
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    // The null test comes first, so a missing commander gives false without the call.
    return commander && commander->setBasket(setting);
}

py::dict getBasket(std::string name) {
    py::dict result;
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    if (!commander) return result;
    CBasketSetting setting;
    commander->getBasket(name, setting);  // a basket of another name or without entries tells the answer
    if (setting.m_strName != name || setting.m_vecStocks.empty()) return result;
    py::list stocks;
    for (const CBasketStockData& entry : setting.m_vecStocks) {
        // Trigger price, trigger type and broker type are not returned, so a script that stores
        // this dict again has to add them.
        py::dict stock;
        stock["stock"] = entry.m_strCode + "." + entry.m_strMarket;
        stock["weight"] = entry.m_dWeight;
        stock["quantity"] = entry.m_nQuantity;
        stock["optType"] = entry.m_nOptType;
        stocks.append(stock);
    }
    result["name"] = setting.m_strName;
    result["stocks"] = stocks;
    return result;
}

py::dict getHktExchangeRate(const std::string& accountID, const std::string& accountType) {
    py::dict result;
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    if (!commander) return result;
    std::map<std::string, double> rates;
    commander->getHKDCNYRate(accountID, accountType, rates);
    // The map holds each key once, so no rate overwrites another.
    for (const auto& rate : rates) result[py::str(rate.first)] = rate.second;
    return result;
}

}  // namespace se
