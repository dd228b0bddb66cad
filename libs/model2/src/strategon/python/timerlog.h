#pragma once
#include "utils/DateTime.h"
#include "utils/Log.h"

#include <cstdint>

namespace se {

// Now, in whole milliseconds on the clock of utils::clockMSec, which the timers run on.
inline int64_t timerNow() { return static_cast<int64_t>(utils::clockMSec()); }

// The level of a timer's run lines: INFO at most once a second (lastInfoTime then becomes now),
// DEBUG in between, so a fast timer does not flood the log.
inline int throttledLevel(int64_t now, int64_t& lastInfoTime) {
    if (now - lastInfoTime < 1000) return utils::LOG_DEBUG;
    lastInfoTime = now;
    return utils::LOG_INFO;
}

}  // namespace se
