/*
 * Answers which exchange a market text names and whether an instrument has a given numbered type.
 * The market tests are plain comparisons of the text; the type tests all go through isTyped to the
 * one shared StockTypeCenter, so their answers depend on what that classifier holds.
 */
#include "commontradefunc/MarketTests.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

namespace kdservice {

namespace {

// The single point of access to the classifier; the tests below differ only in the type number
// they pass.
bool isTyped(int type, const std::string& market, const std::string& code) {
    return utils::CSingletonT<StockTypeCenter>::instance()->isTypedStock(type, market, code);
}

}  // namespace

// No name appears in two of these tests, so a market satisfies at most one, and an empty text
// none. A new alias has to keep that.
bool isCffexMarket(const std::string& market) { return market == "IF" || market == "CFFEX"; }
bool isShfeMarket(const std::string& market) { return market == "SF" || market == "SHFE"; }
bool isDceMarket(const std::string& market) { return market == "DF" || market == "DCE"; }
bool isCzceMarket(const std::string& market) { return market == "ZF" || market == "CZCE"; }
bool isGfexMarket(const std::string& market) { return market == "GF" || market == "GFEX"; }
bool isIneMarket(const std::string& market) { return market == "INE"; }
// HGT, SGT and HK are separate answers: isHkMarket is false for "HGT", so a caller that means all
// three must ask all three.
bool isHgtMarket(const std::string& market) { return market == "HGT" || market == "SSEHKEX"; }
bool isSgtMarket(const std::string& market) { return market == "SGT" || market == "SZSEHKEX"; }
bool isHkMarket(const std::string& market) { return market == "HK"; }
bool isBjMarket(const std::string& market) { return market == "BJ"; }

bool isStockType100003(const std::string& market, const std::string& code) { return isTyped(100003, market, code); }
bool isStockType100004(const std::string& market, const std::string& code) { return isTyped(100004, market, code); }
bool isStockType100013(const std::string& market, const std::string& code) { return isTyped(100013, market, code); }
bool isStockType100016(const std::string& market, const std::string& code) { return isTyped(100016, market, code); }
bool isStockType100024(const std::string& market, const std::string& code) { return isTyped(100024, market, code); }
bool isStockType142(const std::string& market, const std::string& code) { return isTyped(142, market, code); }

// The second lookup is made only when the first says no.
bool isStockType126Or100017(const std::string& market, const std::string& code) {
    return isTyped(126, market, code) || isTyped(100017, market, code);
}

}  // namespace kdservice
