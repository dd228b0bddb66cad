#pragma once
#include "motorlib/RPCBuyAndSellInfo.h"

#include <array>
#include <map>
#include <string>

namespace se {

// The trades of one bar of a product strategy or a back test: seven record tables, each keyed by
// a text that names the instrument. The first table holds the bar's holdings.
struct RPCGroupResult {
    std::array<std::map<std::string, RPCBuyAndSellInfo>, 7> tables;
};

}  // namespace se
