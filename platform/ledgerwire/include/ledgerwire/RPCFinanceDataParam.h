#pragma once
// The request of a financial-data download: which instruments, which report-time range and which
// tables. Entry i of the market and code lists is one instrument.
#include <cstdint>
#include <string>
#include <vector>

namespace kdservice {

class RPCFinanceDataParam {
public:
    std::vector<std::string> m_vtMarket;
    std::vector<std::string> m_vtCode;
    int64_t m_nStartTime = 0;  // epoch ms, report times from
    int64_t m_nEndTime = 0;    // epoch ms, report times up to
    std::vector<int> m_vtTableId;
};

}  // namespace kdservice
