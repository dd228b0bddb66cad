#pragma once
// A deadline timer on the system's one clock (clockSource, in epoch milliseconds as clockMSec
// gives them), so that a TestClock drives timers as it drives every other "now".
#include "utils/Clock.h"

#include <boost/asio/basic_deadline_timer.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace utils {

struct ClockTimeTraits {
    using time_type = int64_t;  // epoch milliseconds
    using duration_type = std::chrono::milliseconds;

    static time_type now() { return clockSource()->nowMs(); }
    static time_type add(time_type time, duration_type duration) { return time + duration.count(); }
    static duration_type subtract(time_type later, time_type earlier) { return duration_type(later - earlier); }
    static bool less_than(time_type a, time_type b) { return a < b; }
    // How long the loop sleeps before it looks at the clock again. A clock that moves only when
    // told to is looked at every millisecond, so a timer due on it fires soon after it moved.
    static boost::posix_time::time_duration to_posix_duration(duration_type duration) {
        const int64_t ms = clockSource()->movesByItself() ? duration.count() : std::min<int64_t>(duration.count(), 1);
        return boost::posix_time::milliseconds(ms);
    }
};

// Expiry times are epoch milliseconds, durations std::chrono::milliseconds; the handlers run on
// the timer's io_service.
using ClockTimer = boost::asio::basic_deadline_timer<int64_t, ClockTimeTraits>;

}  // namespace utils
