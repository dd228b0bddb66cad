#pragma once
#include <cstdint>

namespace quoter {

// A point on the time line of a quote series: the time tag in epoch milliseconds and a sequence
// number that orders records sharing one time tag.
struct TimeSeq {
    int64_t m_nTime = 0;
    int64_t m_nSequence = 0;

    // The open ends of a range: TIME_START and TIME_START2 both stand for the earliest time (the
    // library keeps both names, and callers use both), TIME_LASTED for the latest record.
    static const TimeSeq TIME_START;
    static const TimeSeq TIME_START2;
    static const TimeSeq TIME_LASTED;
};

}  // namespace quoter
