#pragma once
#include <cstdint>
#include <string>

namespace quoter {

// One field list of a quote request: the series (market, code, meta id, period) and the text that
// names the fields wanted.
struct TSFieldInfo {
    std::string m_strMarket;
    std::string m_strCode;
    int m_nMetaId = 0;
    std::string m_strFields;
    int64_t m_nPeriod = 0;
};

}  // namespace quoter
