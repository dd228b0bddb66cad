#include "tbfunc/MarketRules.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <initializer_list>

namespace kdservice {
namespace {

bool isOneOf(const std::string& market, std::initializer_list<const char*> markets) {
    for (const char* candidate : markets)
        if (market == candidate) return true;
    return false;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

const StockTypeCenter& classifier() { return *utils::CSingletonT<StockTypeCenter>::instance(); }

}  // namespace

bool isMarketSH(const std::string& market) { return market == "SH"; }
bool isMarketSZ(const std::string& market) { return market == "SZ"; }
bool isMarketBJ(const std::string& market) { return market == "BJ"; }
bool isMarketHK(const std::string& market) { return market == "HK"; }
bool isMarketSHO(const std::string& market) { return market == "SHO"; }
bool isMarketSZO(const std::string& market) { return market == "SZO"; }
bool isMarketNEEQ(const std::string& market) { return market == "NEEQ"; }
bool isMarketOTC(const std::string& market) { return market == "OTC"; }

bool isAShareMarket(const std::string& market) { return isOneOf(market, {"SH", "SZ", "BJ", "SSE", "SZSE"}); }
bool isShanghaiConnectMarket(const std::string& market) { return isOneOf(market, {"HGT", "SSEHKEX"}); }
bool isShenzhenConnectMarket(const std::string& market) { return isOneOf(market, {"SGT", "SZSEHKEX"}); }
bool isConnectMarket(const std::string& market) {
    return isShanghaiConnectMarket(market) || isShenzhenConnectMarket(market);
}
bool isInterbankMarket(const std::string& market) { return isOneOf(market, {"YHJ", "BANK", "CFETS"}); }
bool isGoldExchangeMarket(const std::string& market) { return isOneOf(market, {"SHGE", "SGE"}); }
bool isCommodityFuturesMarket(const std::string& market) {
    return isOneOf(market, {"SHFE", "DCE", "CZCE", "INE", "GFEX"});
}
bool isFuturesMarket(const std::string& market) { return isCommodityFuturesMarket(market) || market == "CFFEX"; }

bool isGoldSpotCode(const std::string& market, const std::string& code) {
    return isGoldExchangeMarket(market) && code.find("(T+") == std::string::npos;
}
bool isGoldDeferredCode(const std::string& market, const std::string& code) {
    return isGoldExchangeMarket(market) && code.find("(T+") != std::string::npos;
}

bool isNameST(const std::string& name) { return startsWith(name, "ST"); }
bool isNameStarST(const std::string& name) { return startsWith(name, "*ST"); }

bool isStockType(int classifierId, const std::string& market, const std::string& code) {
    return classifier().isTypedStock(classifierId, market, code);
}

bool isFuturesOptionCode(const std::string& code) {
    static const std::pair<const char*, int> kOptionExchanges[] = {
        {"ZFO", 100051}, {"DFO", 100052}, {"SFO", 100050}, {"IFO", 100053}, {"INE", 100058}, {"GFO", 100060},
    };
    for (const auto& [exchange, classifierId] : kOptionExchanges)
        if (classifier().isTypedOptionStock(classifierId, exchange, code)) return true;
    return false;
}

}  // namespace kdservice
