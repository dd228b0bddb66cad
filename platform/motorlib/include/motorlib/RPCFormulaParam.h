#pragma once
#include "motorlib/BackTestParam.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace se {

// The host's creation parameters of one strategy run.
struct RPCFormulaParam {
    int m_nDataType = 0;            // 2 tick data, any other value K-lines
    std::string m_strMarket;        // main instrument
    std::string m_strCode;
    int64_t m_nPeriod = 0;          // main period, ms
    std::string m_strFilePath;      // the strategy script
    int m_nHistoryKeep = 0;         // history records used per main-period batch; 0 all
    int m_nDividendType = 0;        // dividend type code
    int m_nDataDemand = 0;
    std::string m_strRequestId;
    int m_nRefreshInterval = 0;     // seconds; 0 no refresh ticker
    std::map<std::string, std::string> m_mapFormulaArgs;  // formula arguments by name
    std::string m_strProductCode;
    bool m_bTradeFuncEnabled = false;  // order sending enabled from the start
    int m_nRunMode = 0;             // 0 quote mode, other values trade mode
    std::shared_ptr<BackTestParam> m_pBackTestParam;  // set for a back-test run
};

}  // namespace se
