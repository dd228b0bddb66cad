#pragma once
#include <string>
#include <vector>

namespace kolm {

// What a push subscription of one market asks for.
struct PushQuoteParam {
    bool m_bSubscribe = false;              // true asks for the pushes; a parameter left false is refused
    std::string m_strMarket;                // "SH", "SZ", ...
    std::vector<std::string> m_vecCodes;    // bare codes the subscriber wants; empty: the whole market
};

}  // namespace kolm
