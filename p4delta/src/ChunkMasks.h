#pragma once
#include <cstdint>

#include "BitLength.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// 64-bit masks over a chunk of at most 64 values, bit j for value j, four (two) values of 32 (64)
// bits per vector step where the machine has SSE2, value by value otherwise and for the tail.
namespace p4delta {
namespace masks {

// Bit j: values[j] has no bit set at or above `width` (0 < width <= bits of U).
inline uint64_t fitMask(const uint32_t* values, uint32_t entries, uint32_t width) {
    uint64_t bits = 0;
    uint32_t j = 0;
#ifdef __SSE2__
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(width));
    const __m128i zero = _mm_setzero_si128();
    for (; j + 4 <= entries; j += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + j));
        const __m128i fits = _mm_cmpeq_epi32(_mm_srl_epi32(v, shift), zero);
        bits |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(fits))) << j;
    }
#endif
    const uint32_t limit = lowMask<uint32_t>(width);
    for (; j < entries; ++j) {
        bits |= uint64_t{values[j] <= limit} << j;
    }
    return bits;
}

inline uint64_t fitMask(const uint64_t* values, uint32_t entries, uint32_t width) {
    uint64_t bits = 0;
    uint32_t j = 0;
#ifdef __SSE2__
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(width));
    const __m128i zero = _mm_setzero_si128();
    for (; j + 2 <= entries; j += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + j));
        const __m128i halves = _mm_cmpeq_epi32(_mm_srl_epi64(v, shift), zero);
        const __m128i fits = _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
        bits |= static_cast<uint64_t>(_mm_movemask_pd(_mm_castsi128_pd(fits))) << j;
    }
#endif
    const uint64_t limit = lowMask<uint64_t>(width);
    for (; j < entries; ++j) {
        bits |= uint64_t{values[j] <= limit} << j;
    }
    return bits;
}

// Bit j: the top bit of values[first + j] - values[first + j - 1] (Delta) or of values[first + j],
// for j from `from` (at least 1 when a delta chunk starts the block) to entries - 1.
template <bool Delta>
inline uint64_t signMask(const uint32_t* values, uint32_t first, uint32_t from, uint32_t entries) {
    uint64_t bits = 0;
    uint32_t j = from;
#ifdef __SSE2__
    for (; j + 4 <= entries; j += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + first + j));
        if (Delta) {
            v = _mm_sub_epi32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + (first + j - 1))));
        }
        bits |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(v))) << j;
    }
#endif
    for (; j < entries; ++j) {
        const uint32_t d = Delta ? values[first + j] - values[first + j - 1] : values[first + j];
        bits |= uint64_t{d >> 31} << j;
    }
    return bits;
}

template <bool Delta>
inline uint64_t signMask(const uint64_t* values, uint32_t first, uint32_t from, uint32_t entries) {
    uint64_t bits = 0;
    uint32_t j = from;
#ifdef __SSE2__
    for (; j + 2 <= entries; j += 2) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + first + j));
        if (Delta) {
            v = _mm_sub_epi64(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + (first + j - 1))));
        }
        bits |= static_cast<uint64_t>(_mm_movemask_pd(_mm_castsi128_pd(v))) << j;
    }
#endif
    for (; j < entries; ++j) {
        const uint64_t d = Delta ? values[first + j] - values[first + j - 1] : values[first + j];
        bits |= (d >> 63) << j;
    }
    return bits;
}

}  // namespace masks
}  // namespace p4delta
