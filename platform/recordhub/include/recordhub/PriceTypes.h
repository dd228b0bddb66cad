#pragma once
// The kinds of price type (EPriceType) that order functions tell apart:
//   0 to 4    the ask prices of levels 5 to 1
//   5         the last price
//   6 to 10   the bid prices of levels 1 to 5
//   11, 26, 49  fixed: the order's own price, no quote needed
//   12, 18 to 24, 27 to 29, 42 to 48  market prices; of these 27 to 29 (stock options) and 42 to
//             48 (stock exchanges) are the exchanges' own market-order kinds ("real"), 12 and 18
//             to 24 the futures markets' kinds
//   13        the counterparty's best price, 14 the own side's best price
//   15        automatic: priced from the quote like 13
#include "corerecs/TradeCodes.h"

#include <string>

namespace kdservice {

bool isMarketPrice(EPriceType priceType);
bool isFixPriceType(EPriceType priceType);
bool isRealMarketPrice(EPriceType priceType);

// Whether the market takes market orders of this type: 12 and 42 to 45 on "SH"; 12 and 44 to 48
// on "SZ"; 12 and 27 to 29 on the stock-option markets "SHO" and "SZO"; 12 and 18 to 24 on the
// futures markets ("IF", "CFFEX", "SF", "SHFE", "DF", "DCE", "ZF", "CZCE", "INE", "GF", "GFEX");
// none elsewhere ("BJ" included). Markets compare exactly; the code does not narrow it further.
bool isSupportMarketPrice(const std::string& market, const std::string& code, EPriceType priceType);

}  // namespace kdservice
