#pragma once
#include "bson/BSONObj.h"

#include <cstdint>
#include <string>

namespace se {

// The parameters of a smart-algorithm order: which of the host's algorithms executes it, in
// which time window of the day, steered by a parameter document.
struct CSmartAlgoParam {
    int m_nPriceType = 0;           // 1 market, 2 limit
    std::string m_strAlgoName;
    int64_t m_nValidTimeStart = 0;  // epoch seconds
    int64_t m_nValidTimeEnd = 0;    // epoch seconds
    int64_t m_nStrategyId = 0;
    bson::BSONObj m_param;
};

}  // namespace se
