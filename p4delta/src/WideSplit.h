#pragma once
#include <cstdint>

#include "WideTarget.h"

#ifdef KD_P4DELTA_AVX512
// The encoder's passes over a chunk of at most 64 values, sixteen int32 per step where the build
// machine has AVX-512: the magnitudes and signs of the values or of their steps, and the split of
// the magnitudes into the normal and the exception streams. Masked loads take the chunk's last
// partial vector, so nothing is read past the chunk's arrays.
namespace p4delta {
namespace wide {

// The lanes of a vector that hold entries first .. entries - 1 of a chunk, from lane `first` on.
P4DELTA_WIDE __mmask16 entryLanes(uint32_t first, uint32_t entries) {
    const uint32_t left = entries - first;
    return static_cast<__mmask16>(left >= 16 ? 0xffffu : (1u << left) - 1);
}

// The OR of the 32-bit lanes of v.
P4DELTA_WIDE uint32_t orOfLanes(__m512i v) {
    const __m256i half = _mm256_or_si256(_mm512_maskz_extracti64x4_epi64(0xf, v, 0), _mm512_maskz_extracti64x4_epi64(0xf, v, 1));
    __m128i quarter = _mm_or_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    quarter = _mm_or_si128(quarter, _mm_shuffle_epi32(quarter, _MM_SHUFFLE(1, 0, 3, 2)));
    quarter = _mm_or_si128(quarter, _mm_shuffle_epi32(quarter, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(quarter));
}

// As masks::storeMagnitudes for 32-bit values: for j from `from` to entries - 1 the magnitude of
// d = values[first + j] - values[first + j - 1] (Delta) or of values[first + j] into magnitudes[j],
// ORed into chunkOr; returns the top bits of the d, bit j for value j. Whole vectors go by plain
// loads and stores, each vector's predecessors from the vector before: a load after a masked store
// that may alias it (the two arrays at the same offset in their pages) waits for that store.
template <bool Delta>
P4DELTA_WIDE_TARGET inline uint64_t storeMagnitudes(const uint32_t* values, uint32_t first, uint32_t from,
                                                    uint32_t entries, uint32_t* magnitudes, uint32_t& chunkOr) {
    const __m512i zero = _mm512_setzero_si512();
    uint64_t bits = 0;
    __m512i any = zero;
    uint32_t j = from;
    __m512i previous = Delta && j < entries ? _mm512_set1_epi32(static_cast<int>(values[first + j - 1])) : zero;
    for (; j + 16 <= entries; j += 16) {
        const __m512i current = _mm512_loadu_si512(values + first + j);
        const __m512i d = Delta ? _mm512_sub_epi32(current, _mm512_maskz_alignr_epi32(0xffff, current, previous, 15)) : current;
        previous = current;
        // The magnitude of the most negative value is 2^31, as the unsigned negation gives it.
        const __m512i m = _mm512_maskz_abs_epi32(0xffff, d);
        _mm512_storeu_si512(magnitudes + j, m);
        any = _mm512_or_si512(any, m);
        bits |= uint64_t{_mm512_cmplt_epi32_mask(d, zero)} << j;
    }
    if (j < entries) {
        const __mmask16 lanes = entryLanes(j, entries);
        __m512i d = _mm512_maskz_loadu_epi32(lanes, values + first + j);
        if (Delta) {
            d = _mm512_sub_epi32(d, _mm512_maskz_loadu_epi32(lanes, values + first + j - 1));
        }
        const __m512i m = _mm512_maskz_abs_epi32(0xffff, d);
        _mm512_mask_storeu_epi32(magnitudes + j, lanes, m);
        any = _mm512_or_si512(any, m);
        bits |= uint64_t{_mm512_cmplt_epi32_mask(d, zero)} << j;
    }
    chunkOr |= orOfLanes(any);
    return bits;
}

// Appends the magnitudes of a chunk to the normals (bit j of `fits` set) and the exceptions; each
// array may be written BlockScratch::kSpare entries past its end.
P4DELTA_WIDE_TARGET inline void appendSplit(const uint32_t* magnitudes, uint32_t entries, uint64_t fits,
                                            uint32_t* normals, uint32_t& normalsAt, uint32_t* exceptions,
                                            uint32_t& exceptionsAt) {
    for (uint32_t j = 0; j < entries; j += 16) {
        const __mmask16 lanes = entryLanes(j, entries);
        const __m512i v = lanes == 0xffff ? _mm512_loadu_si512(magnitudes + j) : _mm512_maskz_loadu_epi32(lanes, magnitudes + j);
        const auto normal = static_cast<__mmask16>((fits >> j) & lanes);
        const auto exception = static_cast<__mmask16>(~normal & lanes);
        // Compressed in registers and stored whole: some machines run the compressing store to
        // memory as a slow microcoded sequence.
        _mm512_storeu_si512(normals + normalsAt, _mm512_maskz_compress_epi32(normal, v));
        _mm512_storeu_si512(exceptions + exceptionsAt, _mm512_maskz_compress_epi32(exception, v));
        normalsAt += static_cast<uint32_t>(_mm_popcnt_u32(normal));
        exceptionsAt += static_cast<uint32_t>(_mm_popcnt_u32(exception));
    }
}

}  // namespace wide
}  // namespace p4delta
#endif
