#pragma once
#include <cstdint>

namespace p4delta {

// Chooses the normal width w1, the exception width w2 and the number n of values stored at the
// normal width for `count` magnitudes, minimising the normal and exception stream bits while at
// most trunc((1 - ratio) * count) values become exceptions; equal costs go to the larger width.
// w2 is the bit length of the largest magnitude (0 when no value may be an exception), and a value
// is normal exactly when its bit length is at most w1 (the bit length of 0 is 1).
// Returns 0; 2 when `ratio` lies outside [0, 1]. A null array or a count of 0 returns 0 and leaves
// the outputs untouched.
int32_t chooseWidth32(const uint32_t* magnitudes, uint32_t count, float ratio, int32_t* normalWidth,
                      int32_t* exceptionWidth, int32_t* normalCount);
int32_t chooseWidth64(const uint64_t* magnitudes, uint32_t count, float ratio, int32_t* normalWidth,
                      int32_t* exceptionWidth, int32_t* normalCount);

}  // namespace p4delta
