#pragma once
#include "motorlib/RPCBuyAndSellInfo.h"

#include <array>
#include <map>
#include <string>

namespace se {

// The trades of one bar of a product strategy or a back test: seven record tables, each keyed by
// a text that names the instrument, and the value of the trade curve at the bar. The first five
// tables hold the bar's holdings, buys, sells, history sums and deal details.
struct RPCGroupResult {
    enum Table { kHoldings = 0, kBuys = 1, kSells = 2, kHistorySums = 3, kDealDetails = 4 };

    std::array<std::map<std::string, RPCBuyAndSellInfo>, 7> tables;
    double tradeCurve = 0.0;
};

}  // namespace se
