#pragma once
// Market and instrument-type tests of the order functions and the exchange-status helpers.
// A market matches only a text equal to one of its names (same length, case-sensitive); the type
// tests ask the classifier StockTypeCenter. Stateless; callable from any thread.
#include <string>

namespace kdservice {

bool isCffexMarket(const std::string& market);  // "IF", "CFFEX"
bool isShfeMarket(const std::string& market);   // "SF", "SHFE"
bool isDceMarket(const std::string& market);    // "DF", "DCE"
bool isCzceMarket(const std::string& market);   // "ZF", "CZCE"
bool isGfexMarket(const std::string& market);   // "GF", "GFEX"
bool isIneMarket(const std::string& market);    // "INE"
bool isHgtMarket(const std::string& market);    // "HGT", "SSEHKEX"
bool isSgtMarket(const std::string& market);    // "SGT", "SZSEHKEX"
bool isHkMarket(const std::string& market);     // "HK"
bool isBjMarket(const std::string& market);     // "BJ"

bool isStockType100003(const std::string& market, const std::string& code);
bool isStockType100004(const std::string& market, const std::string& code);
bool isStockType100013(const std::string& market, const std::string& code);
bool isStockType100016(const std::string& market, const std::string& code);
bool isStockType100024(const std::string& market, const std::string& code);
bool isStockType142(const std::string& market, const std::string& code);
// Type 126 or type 100017.
bool isStockType126Or100017(const std::string& market, const std::string& code);

}  // namespace kdservice
