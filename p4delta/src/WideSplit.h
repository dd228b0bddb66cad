#pragma once
#include <cstdint>

#include "WideTarget.h"

#ifdef KD_P4DELTA_AVX512
// The encoder's passes over a chunk of at most 64 values where the build machine has AVX-512: the
// magnitudes and signs of the values or of their steps (sixteen int32 or eight int64 per step), and
// the split of 32-bit magnitudes into the normal and the exception streams (sixteen per step).
// Masked loads take the chunk's last partial vector, so nothing is read past the chunk's arrays.
namespace p4delta {
namespace wide {

// The OR of the 64-bit halves of v's 128-bit lanes, in the low 64 bits.
P4DELTA_WIDE __m128i orOfHalves(__m512i v) {
    const __m256i half =
        _mm256_or_si256(_mm512_maskz_extracti64x4_epi64(0xf, v, 0), _mm512_maskz_extracti64x4_epi64(0xf, v, 1));
    const __m128i quarter = _mm_or_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    return _mm_or_si128(quarter, _mm_shuffle_epi32(quarter, _MM_SHUFFLE(1, 0, 3, 2)));
}

// The OR of the lanes of v.
P4DELTA_WIDE uint32_t orOfLanes(__m512i v, uint32_t) {
    const __m128i h = orOfHalves(v);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)))));
}
P4DELTA_WIDE uint64_t orOfLanes(__m512i v, uint64_t) { return static_cast<uint64_t>(_mm_cvtsi128_si64(orOfHalves(v))); }

// The lane operations of storeMagnitudes for 32- and 64-bit values.
P4DELTA_WIDE __m512i loadLanes(uint32_t lanes, const uint32_t* p) {
    return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(lanes), p);
}
P4DELTA_WIDE __m512i loadLanes(uint32_t lanes, const uint64_t* p) {
    return _mm512_maskz_loadu_epi64(static_cast<__mmask8>(lanes), p);
}
P4DELTA_WIDE void storeLanes(uint32_t* p, uint32_t lanes, __m512i v) {
    _mm512_mask_storeu_epi32(p, static_cast<__mmask16>(lanes), v);
}
P4DELTA_WIDE void storeLanes(uint64_t* p, uint32_t lanes, __m512i v) {
    _mm512_mask_storeu_epi64(p, static_cast<__mmask8>(lanes), v);
}
P4DELTA_WIDE __m512i broadcastLane(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
P4DELTA_WIDE __m512i broadcastLane(uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
// Each lane minus the lane before it, lane 0 minus the last lane of `previous`.
P4DELTA_WIDE __m512i steps(__m512i current, __m512i previous, uint32_t) {
    return _mm512_sub_epi32(current, _mm512_maskz_alignr_epi32(0xffff, current, previous, 15));
}
P4DELTA_WIDE __m512i steps(__m512i current, __m512i previous, uint64_t) {
    return _mm512_sub_epi64(current, _mm512_maskz_alignr_epi64(0xff, current, previous, 7));
}
P4DELTA_WIDE __m512i subLanes(__m512i a, __m512i b, uint32_t) { return _mm512_sub_epi32(a, b); }
P4DELTA_WIDE __m512i subLanes(__m512i a, __m512i b, uint64_t) { return _mm512_sub_epi64(a, b); }
// The magnitude of the most negative value is 2^31 (2^63), as the unsigned negation gives it.
P4DELTA_WIDE __m512i magnitudes(__m512i d, uint32_t) { return _mm512_maskz_abs_epi32(0xffff, d); }
P4DELTA_WIDE __m512i magnitudes(__m512i d, uint64_t) { return _mm512_maskz_abs_epi64(0xff, d); }
P4DELTA_WIDE uint64_t negativeLanes(__m512i d, uint32_t) {
    return _mm512_cmplt_epi32_mask(d, _mm512_setzero_si512());
}
P4DELTA_WIDE uint64_t negativeLanes(__m512i d, uint64_t) {
    return _mm512_cmplt_epi64_mask(d, _mm512_setzero_si512());
}

// As masks::storeMagnitudes: for j from `from` to entries - 1 the magnitude of
// d = values[first + j] - values[first + j - 1] (Delta) or of values[first + j] into magnitudes[j],
// ORed into chunkOr; returns the top bits of the d, bit j for value j. Whole vectors go by plain
// loads and stores, each vector's predecessors from the vector before: a load after a masked store
// that may alias it (the two arrays at the same offset in their pages) waits for that store.
template <bool Delta, typename U>
P4DELTA_WIDE_TARGET inline uint64_t storeMagnitudes(const U* values, uint32_t first, uint32_t from, uint32_t entries,
                                                    U* magnitudesAt, U& chunkOr) {
    constexpr uint32_t kStep = kLanes<U>;
    uint64_t bits = 0;
    __m512i any = _mm512_setzero_si512();
    uint32_t j = from;
    __m512i previous = Delta && j < entries ? broadcastLane(values[first + j - 1]) : _mm512_setzero_si512();
    for (; j + kStep <= entries; j += kStep) {
        const __m512i current = _mm512_loadu_si512(values + first + j);
        const __m512i d = Delta ? steps(current, previous, U{}) : current;
        previous = current;
        const __m512i m = magnitudes(d, U{});
        _mm512_storeu_si512(magnitudesAt + j, m);
        any = _mm512_or_si512(any, m);
        bits |= negativeLanes(d, U{}) << j;
    }
    for (; j < entries; j += kStep) {
        const uint32_t lanes = entryLanes<U>(j, entries);
        __m512i d = loadLanes(lanes, values + first + j);
        if (Delta) {
            d = subLanes(d, loadLanes(lanes, values + first + j - 1), U{});
        }
        const __m512i m = magnitudes(d, U{});
        storeLanes(magnitudesAt + j, lanes, m);
        any = _mm512_or_si512(any, m);
        bits |= (negativeLanes(d, U{}) & lanes) << j;
    }
    chunkOr |= orOfLanes(any, U{});
    return bits;
}

// Appends the magnitudes of a chunk to the normals (bit j of `fits` set) and the exceptions; each
// array may be written BlockScratch::kSpare entries past its end.
P4DELTA_WIDE_TARGET inline void appendSplit(const uint32_t* magnitudes, uint32_t entries, uint64_t fits,
                                            uint32_t* normals, uint32_t& normalsAt, uint32_t* exceptions,
                                            uint32_t& exceptionsAt) {
    for (uint32_t j = 0; j < entries; j += 16) {
        const auto lanes = static_cast<__mmask16>(entryLanes<uint32_t>(j, entries));
        const __m512i v =
            lanes == 0xffff ? _mm512_loadu_si512(magnitudes + j) : _mm512_maskz_loadu_epi32(lanes, magnitudes + j);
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
