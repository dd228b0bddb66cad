#pragma once
// The trading host's current time in seconds since the epoch: the primitive's clock, the system's
// one clock source while the locator holds no primitive.
#include "tbfunc/TraderCenter.h"
#include "utils/Clock.h"

#include <cstdint>

namespace kdservice {

inline int64_t hostNowSeconds() {
    const auto primitive = TraderCenter::instance()->getPrimitive();
    return primitive ? primitive->getCurrentTime() : utils::clockSource()->nowMs() / 1000;
}

// The same with fractions of a second.
inline double hostNowSecondsDouble() {
    const auto primitive = TraderCenter::instance()->getPrimitive();
    return primitive ? primitive->getCurrentTimeDouble() : double(utils::clockSource()->nowMs()) / 1000.0;
}

}  // namespace kdservice
