#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "BitLength.h"
#include "BitPacking.h"
#include "BlockLayout.h"
#include "WideTarget.h"

// Blocks whose values are all one value (unset fields, a constant price, the zero steps of a delta
// column): the streams written directly, without the magnitude and histogram pass. The bytes are
// those of the general path: every value is a normal of the one magnitude's bit length.
namespace p4delta {
namespace constant {

#ifdef KD_P4DELTA_AVX512
// allEqual on 512-bit vectors: the lanes past the end take the first value.
template <typename T>
P4DELTA_WIDE_TARGET bool allEqualWide(const T* values, uint32_t count) {
    const __m512i first = sizeof(T) == 8 ? _mm512_set1_epi64(static_cast<long long>(values[0]))
                                         : _mm512_set1_epi32(static_cast<int>(values[0]));
    for (uint32_t at = 0; at < count; at += 64) {
        const uint32_t end = count - at < 64 ? count : at + 64;
        __m512i differ = _mm512_setzero_si512();
        for (uint32_t i = at; i < end; i += wide::kLanes<T>) {
            const uint32_t lanes = wide::entryLanes<T>(i, end);
            const __m512i v = sizeof(T) == 8 ? _mm512_mask_loadu_epi64(first, static_cast<__mmask8>(lanes), values + i)
                                             : _mm512_mask_loadu_epi32(first, static_cast<__mmask16>(lanes), values + i);
            differ = _mm512_or_si512(differ, _mm512_xor_si512(v, first));
        }
        if (_mm512_test_epi64_mask(differ, differ) != 0) {
            return false;
        }
    }
    return true;
}
#endif

// Whether values[0 .. count) all equal values[0]; count >= 1. A chunk at a time, so the compiler
// compares on vectors and a varying column stops at its first chunk.
template <typename T>
inline bool allEqual(const T* values, uint32_t count) {
#ifdef KD_P4DELTA_AVX512
    return allEqualWide(values, count);
#else
    const T first = values[0];
    for (uint32_t at = 0; at < count; at += 64) {
        const uint32_t end = count - at < 64 ? count : at + 64;
        T differ = 0;
        for (uint32_t i = at; i < end; ++i) {
            differ |= values[i] ^ first;
        }
        if (differ != 0) {
            return false;
        }
    }
    return true;
#endif
}

// The widths the width choice gives `count` equal magnitudes: a 0 magnitude is written at width 1
// with no exception width; another at its bit length, which is also the exception width unless
// the ratio asks for no exceptions (the choice's |ratio| <= 1e-5).
struct Widths {
    uint32_t normal;
    uint32_t exception;
};

template <typename U>
inline Widths widthsOf(U magnitude, float ratio) {
    if (magnitude == 0) {
        return {1, 0};
    }
    const uint32_t length = bitLength(magnitude);
    return {length, std::fabs(static_cast<double>(ratio)) <= 1e-5 ? 0 : length};
}

// Writes the streams of `count` (>= 1) values of `magnitude`, all negative or none, at `width`:
// one flag per value (1, or 01 for a normal negative value: the sign bit marks a non-negative
// one), then the normals, then the zeroed tail. Returns the bytes written, the tail included.
template <typename U>
inline uint64_t packStreams(U magnitude, bool negative, uint32_t count, uint32_t width, uint8_t* streams) {
    const uint32_t flagBits = negative ? 2 : 1;
    const uint64_t bytes = layout::streamBytes(count, flagBits, width, 0, count);
    std::memset(streams, 0, bytes + layout::kZeroedTail);
    const uint64_t flagsEnd = uint64_t{flagBits} * count;
    const uint8_t flagByte = negative ? 0x55 : 0xFF;
    std::memset(streams, flagByte, flagsEnd / 8);
    if (flagsEnd % 8 != 0) {
        streams[flagsEnd / 8] = static_cast<uint8_t>(flagByte & ((1u << (flagsEnd % 8)) - 1));
    }
    if (magnitude != 0) {
        U run[64];
        std::fill(run, run + 64, magnitude);
        for (uint32_t first = 0; first < count; first += 64) {
            const uint32_t entries = count - first < 64 ? count - first : 64;
            bulk::pack(run, entries, width, streams, flagsEnd + uint64_t{width} * first);
        }
    }
    return bytes + layout::kZeroedTail;
}

}  // namespace constant
}  // namespace p4delta
