#pragma once
#include "quoter/TimeSeq.h"

namespace quoter {

// A range of a quote series: from start to end, at most count records.
struct TRegionInfo {
    TimeSeq m_start;
    TimeSeq m_end;
    int m_nCount = 0;
    // The depth a thousand-level request asks for (gears of prices, gears and orders of detail);
    // passed through unchanged.
    int thousandGearNum = 0;
    int thousandDetailGear = 0;
    int thousandDetailNum = 0;
};

}  // namespace quoter
