#pragma once
// A task's dealt volume as its record holds it: volumes are summed in 64 bits and the record's
// 32-bit m_nBusinessNum takes the sum saturated, so a large sum never wraps.
#include <cstdint>
#include <limits>

namespace kdservice {

inline int saturatedBusinessNum(int64_t volume) {
    if (volume > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (volume < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(volume);
}

// a + b, held at the limits of int64_t instead of overflowing.
inline int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

}  // namespace kdservice
