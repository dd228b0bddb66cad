#pragma once
#include <cstddef>
#include <cstdint>

#ifdef KD_P4DELTA_AVX512
#include <immintrin.h>

// The codec's functions for machines with AVX-512 (F, BW, CD, DQ) and BMI2, where the build machine has
// them: only the functions marked P4DELTA_WIDE(_TARGET) are built for these instructions; the rest
// of the codec keeps the machine's baseline, so nothing else changes code.
#define P4DELTA_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512cd,avx512dq,bmi2,popcnt")))
#define P4DELTA_WIDE P4DELTA_WIDE_TARGET __attribute__((always_inline)) inline

namespace p4delta {
namespace wide {

// Values of U to a 512-bit vector.
template <typename U>
constexpr uint32_t kLanes = 64 / sizeof(U);

// The lanes of a vector of U that hold entries first .. entries - 1, from lane 0 on: none where
// first is at or past the end.
template <typename U>
P4DELTA_WIDE uint32_t entryLanes(size_t first, size_t entries) {
    if (first >= entries) {
        return 0;
    }
    const size_t left = entries - first;
    return left >= kLanes<U> ? (1u << kLanes<U>) - 1 : (1u << left) - 1;
}

}  // namespace wide
}  // namespace p4delta

// A whole function built for these instructions, the code it inlines too: the record loops of the
// column encoders, whose double conversions take the three-operand forms (fewer register copies).
#define P4DELTA_WIDE_WHERE_PRESENT P4DELTA_WIDE_TARGET
#else
#define P4DELTA_WIDE_WHERE_PRESENT
#endif
