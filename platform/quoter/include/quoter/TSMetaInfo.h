#pragma once
#include <cstdint>
#include <string>

namespace quoter {

// The key of a quote series: the instrument (market and code), the record kind (meta id: 3000
// tick, 3001 K-line, ...) and the period in milliseconds. Ordered, so it serves as a map key.
struct TSMetaInfo {
    std::string m_strMarket;
    std::string m_strCode;
    int m_nMetaId = 0;
    int64_t m_nPeriod = 0;

    bool operator==(const TSMetaInfo& other) const;
    bool operator!=(const TSMetaInfo& other) const { return !(*this == other); }
    // By market, then code, then meta id, then period.
    bool operator<(const TSMetaInfo& other) const;

    // The text form for log lines: code.market_metaid_period, "600000.SH_3001_86400000".
    std::string getKey() const;
};

}  // namespace quoter
