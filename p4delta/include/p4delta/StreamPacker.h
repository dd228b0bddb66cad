#pragma once
#include <cstdint>

namespace p4delta {

// Writes the three streams of a block at `streams`: one flag entry per value (1 bit, or 2 bits with
// the sign as the high bit when `signFlag` is set), then the normal magnitudes at `normalWidth`
// bits, then the exception magnitudes at `exceptionWidth` bits, each in input order.
// `signs[i]` is 1 for a non-negative value, 0 for a negative one. The widths and `normalCount`
// must be what chooseWidth32/64 gave for these magnitudes. Zeroes S + 8 bytes at `streams` first
// (S = stream bytes) and sets `*length` to S + 8. Returns 0.
int32_t packInt32Block(const uint32_t* magnitudes, const uint8_t* signs, uint32_t count,
                       uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                       int32_t normalCount, int32_t* length, uint8_t signFlag);
int32_t packInt64Block(const uint64_t* magnitudes, const uint8_t* signs, uint32_t count,
                       uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                       int32_t normalCount, int32_t* length, uint8_t signFlag);
int32_t packInt64BlockWide(const uint64_t* magnitudes, const uint8_t* signs, uint32_t count,
                           uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                           int32_t normalCount, int32_t* length, uint8_t signFlag);
// Always writes 2-bit flag entries.
int32_t packInt32DeltaBlock(const uint32_t* magnitudes, const uint8_t* signs, uint32_t count,
                            uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                            int32_t normalCount, int32_t* length);

}  // namespace p4delta
