#pragma once
// Instrument-code helpers shared by the whole engine. None keeps state; any thread may call them.
#include <string>

namespace se {

// True for an overseas market: one the security-type classifier marks so, the option exchanges
// "CMEO", "NYMEXO", "CBOTO" and "COMEXO", "WP", and every text that begins with "WP.".
bool isOverseasMarket(const std::string& market);

// Splits CODE.MARKET into its parts. One dot splits there; a last part "VIX" is the market VIX
// whatever precedes it; with several dots the first dot whose remainder is an overseas market
// splits ("CL.2306.WP.NYMEX" gives WP.NYMEX and CL.2306), and without such a dot the text does not
// split. A text without a dot, or one that is itself an overseas market, does not split either.
// False leaves market and code as they were; true can still leave a part empty ("600000.").
bool splitStockCode(const std::string& stockCode, std::string& market, std::string& code);

}  // namespace se
