/*
 * Answers market, name and code questions by comparing text, and passes security-type questions to
 * the one shared classifier. The wider market groups are built from the narrower ones, so a text
 * added to a narrow group also reaches each group that calls it. Nothing is normalised first: an
 * unknown or empty market simply matches no list.
 */
#include "tbfunc/MarketRules.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"


namespace kdservice {
namespace {

const StockTypeCenter& classifier() { return *utils::CSingletonT<StockTypeCenter>::instance(); }

}  // namespace

bool isTextOneOf(const std::string& text, std::initializer_list<const char*> candidates) {
    for (const char* candidate : candidates)
        if (text == candidate) return true;
    return false;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool textStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isMarketSH(const std::string& market) { return market == "SH"; }
bool isMarketSZ(const std::string& market) { return market == "SZ"; }
bool isMarketBJ(const std::string& market) { return market == "BJ"; }
bool isMarketHK(const std::string& market) { return market == "HK"; }
bool isMarketSHO(const std::string& market) { return market == "SHO"; }
bool isMarketSZO(const std::string& market) { return market == "SZO"; }
bool isMarketNEEQ(const std::string& market) { return market == "NEEQ"; }
bool isMarketOTC(const std::string& market) { return market == "OTC"; }

bool isAShareMarket(const std::string& market) { return isTextOneOf(market, {"SH", "SZ", "BJ", "SSE", "SZSE"}); }
bool isShanghaiConnectMarket(const std::string& market) { return isTextOneOf(market, {"HGT", "SSEHKEX"}); }
bool isShenzhenConnectMarket(const std::string& market) { return isTextOneOf(market, {"SGT", "SZSEHKEX"}); }
bool isConnectMarket(const std::string& market) {
    return isShanghaiConnectMarket(market) || isShenzhenConnectMarket(market);
}
bool isInterbankMarket(const std::string& market) { return isTextOneOf(market, {"YHJ", "BANK", "CFETS"}); }
bool isGoldExchangeMarket(const std::string& market) { return isTextOneOf(market, {"SHGE", "SGE"}); }
bool isCommodityFuturesMarket(const std::string& market) {
    return isTextOneOf(market, {"SHFE", "DCE", "CZCE", "INE", "GFEX"});
}
bool isFuturesMarket(const std::string& market) { return isCommodityFuturesMarket(market) || market == "CFFEX"; }

// Within the gold exchanges this and the deferred test are exact opposites: "Au99.99" is spot and
// "Au(T+D)" is deferred. Outside them both are false.
bool isGoldSpotCode(const std::string& market, const std::string& code) {
    return isGoldExchangeMarket(market) && code.find("(T+") == std::string::npos;
}
bool isGoldDeferredCode(const std::string& market, const std::string& code) {
    return isGoldExchangeMarket(market) && code.find("(T+") != std::string::npos;
}

// The two name tests exclude each other: "*ST" begins with an asterisk, and a name such as "SST"
// passes neither.
bool isNameST(const std::string& name) { return textStartsWith(name, "ST"); }
bool isNameStarST(const std::string& name) { return textStartsWith(name, "*ST"); }

bool isStockType(int classifierId, const std::string& market, const std::string& code) {
    return classifier().isTypedStock(classifierId, market, code);
}

// No market is passed in, so the code is tried under each exchange with that exchange's own
// classifier id, and the first hit ends the search. Callers that care about the market must test
// it themselves.
bool isFuturesOptionCode(const std::string& code) {
    static const std::pair<const char*, int> kOptionExchanges[] = {
        {"ZFO", 100051}, {"DFO", 100052}, {"SFO", 100050}, {"IFO", 100053}, {"INE", 100058}, {"GFO", 100060},
    };
    for (const auto& [exchange, classifierId] : kOptionExchanges)
        if (classifier().isTypedOptionStock(classifierId, exchange, code)) return true;
    return false;
}

}  // namespace kdservice
