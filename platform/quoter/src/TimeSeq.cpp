/*
 * Defines the open range ends: two equal zero points and the largest int64 time.
 */
#include "quoter/TimeSeq.h"

#include <limits>

namespace quoter {

const TimeSeq TimeSeq::TIME_START{0, 0};
const TimeSeq TimeSeq::TIME_START2{0, 0};
const TimeSeq TimeSeq::TIME_LASTED{std::numeric_limits<int64_t>::max(), 0};

}  // namespace quoter
