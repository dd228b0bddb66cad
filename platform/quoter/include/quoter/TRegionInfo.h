#pragma once
#include "quoter/TimeSeq.h"

namespace quoter {

// A range of a quote series: from start to end, at most count records.
struct TRegionInfo {
    TimeSeq m_start;
    TimeSeq m_end;
    int m_nCount = 0;
};

}  // namespace quoter
