#pragma once
#include <cstdint>

#include "BitLength.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __SSSE3__
#include <tmmintrin.h>
#endif
#include "WideSplit.h"

// 64-bit masks over a chunk of at most 64 values, bit j for value j, and the chunk's magnitudes
// with their sign mask; four (two) values of 32 (64) bits per vector step where the machine has
// SSE2, value by value otherwise and for the tail.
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

#ifdef __SSE2__
inline __m128i subLanes(__m128i a, __m128i b, uint32_t) { return _mm_sub_epi32(a, b); }
inline __m128i subLanes(__m128i a, __m128i b, uint64_t) { return _mm_sub_epi64(a, b); }
// All ones in the lanes whose top bit is set.
inline __m128i negativeLanes(__m128i v, uint32_t) { return _mm_srai_epi32(v, 31); }
inline __m128i negativeLanes(__m128i v, uint64_t) {
    return _mm_shuffle_epi32(_mm_srai_epi32(v, 31), _MM_SHUFFLE(3, 3, 1, 1));
}
inline uint64_t topBits(__m128i v, uint32_t) { return static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(v))); }
inline uint64_t topBits(__m128i v, uint64_t) { return static_cast<uint64_t>(_mm_movemask_pd(_mm_castsi128_pd(v))); }
inline __m128i broadcastLane(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline __m128i broadcastLane(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
#endif

// to[j] = the low 32 bits of from[j], j < entries.
inline void narrowLanes(const uint64_t* from, uint32_t entries, uint32_t* to) {
    uint32_t j = 0;
#ifdef __SSE2__
    for (; j + 4 <= entries; j += 4) {
        const __m128 low = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j)));
        const __m128 high = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j + 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j),
                         _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))));
    }
#endif
    for (; j < entries; ++j) {
        to[j] = static_cast<uint32_t>(from[j]);
    }
}

// For j from `from` (at least 1 when a delta chunk starts the block) to entries - 1: the magnitude
// of d = values[first + j] - values[first + j - 1] (Delta) or of values[first + j] into
// magnitudes[j], ORed into `chunkOr`; returns the top bits of the d, bit j for value j.
template <bool Delta, typename U>
inline uint64_t storeMagnitudes(const U* values, uint32_t first, uint32_t from, uint32_t entries, U* magnitudes,
                                U& chunkOr) {
#ifdef KD_P4DELTA_AVX512
    return wide::storeMagnitudes<Delta>(values, first, from, entries, magnitudes, chunkOr);
#else
    constexpr uint32_t kTop = sizeof(U) * 8 - 1;
    uint64_t bits = 0;
    U any = 0;
    uint32_t j = from;
#ifdef __SSE2__
    constexpr uint32_t kLanes = 16 / sizeof(U);
    __m128i anyLanes = _mm_setzero_si128();
#ifdef __SSSE3__
    // For 64-bit lanes each vector's predecessors come from the vector before, not from a second
    // load one value back: that load can overlap the magnitudes just stored when the two arrays lie
    // at the same offset in their pages, and wait for those stores (measured: it pays for 64-bit
    // lanes, not for 32-bit ones).
    constexpr bool kCarryPrevious = sizeof(U) == 8;
    __m128i previous = j < entries && Delta ? broadcastLane(values[first + j - 1]) : _mm_setzero_si128();
#else
    constexpr bool kCarryPrevious = false;
#endif
    for (; j + kLanes <= entries; j += kLanes) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + first + j));
        if (Delta && kCarryPrevious) {
#ifdef __SSSE3__
            const __m128i current = d;
            d = subLanes(d, _mm_alignr_epi8(current, previous, 16 - sizeof(U)), U{});
            previous = current;
#endif
        } else if (Delta) {
            d = subLanes(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + (first + j - 1))), U{});
        }
        const __m128i negative = negativeLanes(d, U{});
        const __m128i m = subLanes(_mm_xor_si128(d, negative), negative, U{});
        _mm_storeu_si128(reinterpret_cast<__m128i*>(magnitudes + j), m);
        anyLanes = _mm_or_si128(anyLanes, m);
        bits |= topBits(d, U{}) << j;
    }
    U lanes[kLanes];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), anyLanes);
    for (const U lane : lanes) {
        any |= lane;
    }
#endif
    for (; j < entries; ++j) {
        const U d = Delta ? static_cast<U>(values[first + j] - values[first + j - 1]) : values[first + j];
        const U negative = d >> kTop;
        const U m = (d ^ (U{0} - negative)) + negative;
        magnitudes[j] = m;
        any |= m;
        bits |= uint64_t{negative} << j;
    }
    chunkOr |= any;
    return bits;
#endif
}

}  // namespace masks
}  // namespace p4delta
