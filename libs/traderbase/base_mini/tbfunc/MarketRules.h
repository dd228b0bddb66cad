#pragma once
// Market, name and classifier tests shared by the classification and trade-unit rules inside
// fieldbank; not exported. Every market and code comparison is exact and case-sensitive.
#include <initializer_list>
#include <string>

#define FIELDBANK_LOCAL __attribute__((visibility("hidden")))

namespace kdservice {

// The text equals one of the candidates / begins with the prefix.
FIELDBANK_LOCAL bool isTextOneOf(const std::string& text, std::initializer_list<const char*> candidates);
FIELDBANK_LOCAL bool textStartsWith(const std::string& text, const char* prefix);

FIELDBANK_LOCAL bool isMarketSH(const std::string& market);
FIELDBANK_LOCAL bool isMarketSZ(const std::string& market);
FIELDBANK_LOCAL bool isMarketBJ(const std::string& market);
FIELDBANK_LOCAL bool isMarketHK(const std::string& market);
FIELDBANK_LOCAL bool isMarketSHO(const std::string& market);
FIELDBANK_LOCAL bool isMarketSZO(const std::string& market);
FIELDBANK_LOCAL bool isMarketNEEQ(const std::string& market);
FIELDBANK_LOCAL bool isMarketOTC(const std::string& market);

// "SH", "SZ", "BJ", "SSE", "SZSE".
FIELDBANK_LOCAL bool isAShareMarket(const std::string& market);
// "HGT", "SSEHKEX".
FIELDBANK_LOCAL bool isShanghaiConnectMarket(const std::string& market);
// "SGT", "SZSEHKEX".
FIELDBANK_LOCAL bool isShenzhenConnectMarket(const std::string& market);
// The Shanghai and the Shenzhen connect markets.
FIELDBANK_LOCAL bool isConnectMarket(const std::string& market);
// "YHJ", "BANK", "CFETS".
FIELDBANK_LOCAL bool isInterbankMarket(const std::string& market);
// "SHGE", "SGE".
FIELDBANK_LOCAL bool isGoldExchangeMarket(const std::string& market);
// "SHFE", "DCE", "CZCE", "INE", "GFEX".
FIELDBANK_LOCAL bool isCommodityFuturesMarket(const std::string& market);
// The commodity futures markets and "CFFEX".
FIELDBANK_LOCAL bool isFuturesMarket(const std::string& market);

// A gold-exchange spot code (without "(T+") or deferred code (with it).
FIELDBANK_LOCAL bool isGoldSpotCode(const std::string& market, const std::string& code);
FIELDBANK_LOCAL bool isGoldDeferredCode(const std::string& market, const std::string& code);

// The display name begins "ST" / "*ST".
FIELDBANK_LOCAL bool isNameST(const std::string& name);
FIELDBANK_LOCAL bool isNameStarST(const std::string& name);

// The security-type classifier (StockTypeCenter) asked for the classifier id.
FIELDBANK_LOCAL bool isStockType(int classifierId, const std::string& market, const std::string& code);

// A futures-option code on one of the futures-option exchanges (ZFO, DFO, SFO, IFO, INE, GFO).
FIELDBANK_LOCAL bool isFuturesOptionCode(const std::string& code);

}  // namespace kdservice
