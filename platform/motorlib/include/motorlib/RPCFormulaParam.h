#pragma once
#include "motorlib/BackTestParam.h"
#include "quoter/TimeSeq.h"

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
    // A run of a library formula (FormulaDispatch::subscribeFormulaSync) also names these.
    int m_nFlags = 0;
    int m_nZeroPeriod = 0;          // 1 when the period is 0
    std::string m_strFormulaId;     // the formula's identifier in the index tree
    quoter::TimeSeq m_startTime;
    quoter::TimeSeq m_endTime;
    int m_nCount = 0;               // bars at most; 0 none
    int8_t m_cCountFlag = 0;
    int m_nRunKind = 0;             // 3 a synchronous run
    int m_nReserved = 0;
    std::string m_strReserved;
};

}  // namespace se
