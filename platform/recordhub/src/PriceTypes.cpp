/*
 * Sorts price type numbers into groups by fixed ranges and tells which market types a market
 * takes. The real market prices are a subset of the market prices, which add 12 and 18 to 24, so a
 * new real kind has to be entered in both functions.
 */
#include "recordhub/PriceTypes.h"

#include <initializer_list>

namespace kdservice {

namespace {

bool between(int value, int low, int high) { return value >= low && value <= high; }

bool isFuturesMarket(const std::string& market) {
    // Short and long names are both listed because nothing here converts one into the other;
    // market is a std::string, so the text is compared, not the pointers.
    for (const char* name : {"IF", "CFFEX", "SF", "SHFE", "DF", "DCE", "ZF", "CZCE", "INE", "GF", "GFEX"})
        if (market == name) return true;
    return false;
}

}  // namespace

bool isMarketPrice(EPriceType priceType) {
    const int type = priceType;
    return type == 12 || between(type, 18, 24) || between(type, 27, 29) || between(type, 42, 48);
}

bool isFixPriceType(EPriceType priceType) { return priceType == 11 || priceType == 26 || priceType == 49; }

bool isRealMarketPrice(EPriceType priceType) {
    return between(priceType, 27, 29) || between(priceType, 42, 48);
}

bool isSupportMarketPrice(const std::string& market, const std::string&, EPriceType priceType) {
    const int type = priceType;
    // Type 12 is settled first because it lies in none of the ranges below and would be refused
    // there.
    if (type == 12) return market == "SH" || market == "SZ" || market == "SHO" || market == "SZO" || isFuturesMarket(market);
    // The two stock ranges overlap: 44 and 45 pass on both markets, 42 and 43 only on "SH", 46 to
    // 48 only on "SZ".
    if (market == "SH") return between(type, 42, 45);
    if (market == "SZ") return between(type, 44, 48);
    if (market == "SHO" || market == "SZO") return between(type, 27, 29);
    return isFuturesMarket(market) && between(type, 18, 24);
}

}  // namespace kdservice
