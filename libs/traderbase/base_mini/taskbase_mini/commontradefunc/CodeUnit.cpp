/*
 * Picks the measure word for a quantity by testing market and instrument type in a fixed order,
 * where the first match wins.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/MarketTests.h"

namespace kdservice {

std::string CCommonTradeFunc::getCodeUnit(const std::string& market, const std::string& code) {
    if (isStockType100003(market, code) || isHgtMarket(market) || isSgtMarket(market) || isHkMarket(market)) {
        return "股";
    }
    if (isStockType100013(market, code) || isStockType100004(market, code) || isStockType100024(market, code)) {
        return "份";
    }
    if (isStockType100016(market, code) || isStockType126Or100017(market, code) || isStockType142(market, code) ||
        market == "SHO" || market == "SZO") {
        return "张";
    }
    // Anything that matches no test above, an unknown market included, gets this word.
    return "手";
}

}  // namespace kdservice
