#pragma once
#include <cstdint>

#include "BitLength.h"
#include "WideTarget.h"

namespace p4delta {
namespace widths {

#ifdef KD_P4DELTA_AVX512
// The bit lengths of the magnitudes of `lanes` (lanes = 64 / sizeof(U) from p) as bytes in the low
// lanes of the result; 1 for the others.
P4DELTA_WIDE __m128i lengthBytes(const uint64_t* p, uint32_t lanes) {
    const __m512i v = _mm512_or_si512(_mm512_maskz_loadu_epi64(static_cast<__mmask8>(lanes), p), _mm512_set1_epi64(1));
    return _mm512_maskz_cvtepi64_epi8(0xff, _mm512_sub_epi64(_mm512_set1_epi64(64), _mm512_lzcnt_epi64(v)));
}
P4DELTA_WIDE __m128i lengthBytes(const uint32_t* p, uint32_t lanes) {
    const __m512i v = _mm512_or_si512(_mm512_maskz_loadu_epi32(static_cast<__mmask16>(lanes), p), _mm512_set1_epi32(1));
    return _mm512_maskz_cvtepi32_epi8(0xffff, _mm512_sub_epi32(_mm512_set1_epi32(32), _mm512_lzcnt_epi32(v)));
}

// For a chunk of at most 64 magnitudes whose largest length is `longest`: shorter[w] gains the
// number of magnitudes of length <= w, for w below longest. The 64 lengths go to the bytes of one
// vector, and each w is one comparison of them all.
template <typename U>
P4DELTA_WIDE_TARGET void countShorter(const U* magnitudes, uint32_t entries, uint32_t longest, uint32_t* shorter) {
    __m128i quarters[4];
    if constexpr (sizeof(U) == 8) {
        for (uint32_t q = 0; q < 4; ++q) {
            const uint32_t j = 16 * q;
            quarters[q] = _mm_unpacklo_epi64(lengthBytes(magnitudes + j, wide::entryLanes<U>(j, entries)),
                                             lengthBytes(magnitudes + j + 8, wide::entryLanes<U>(j + 8, entries)));
        }
    } else {
        for (uint32_t q = 0; q < 4; ++q) {
            quarters[q] = lengthBytes(magnitudes + 16 * q, wide::entryLanes<U>(16 * q, entries));
        }
    }
    const __m256i low = _mm256_inserti128_si256(_mm256_zextsi128_si256(quarters[0]), quarters[1], 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_zextsi128_si256(quarters[2]), quarters[3], 1);
    const __m512i all =
        _mm512_maskz_inserti64x4(0xff, _mm512_maskz_inserti64x4(0xff, _mm512_setzero_si512(), low, 0), high, 1);
    const __mmask64 valid = entries >= 64 ? ~__mmask64{0} : (__mmask64{1} << entries) - 1;
    for (uint32_t w = 1; w < longest; ++w) {
        shorter[w] += static_cast<uint32_t>(
            __builtin_popcountll(_mm512_mask_cmple_epu8_mask(valid, all, _mm512_set1_epi8(static_cast<char>(w)))));
    }
}
#endif

// How many magnitudes have a bit length of at most w, for every w, gathered a chunk at a time.
// The lengths at or above the chunk's largest one count the whole chunk at once. When the chunk's
// values are all short, the shorter lengths are counted by a few comparisons that the compiler
// runs on vectors; otherwise each value's length goes to a histogram of four interleaved lanes,
// so that runs of equal lengths do not serialise on one counter. Also the OR of every magnitude
// (its bit length is that of the largest one).
template <typename U>
struct Histogram {
    static constexpr uint32_t kBits = sizeof(U) * 8;
    static constexpr uint32_t kLanes = 4;  // the lane path below is written out for four
    static constexpr uint32_t kComparePasses = 4;
    uint32_t shorter[kBits + 1] = {};      // values of length <= w in compared chunks with a longer largest
    uint32_t chunks[kBits + 1] = {};       // sizes of the compared chunks by their largest length
    uint32_t lengths[kLanes][kBits + 1] = {};  // values of the other chunks by their length
    U all = 0;

    // One chunk of magnitudes, whose OR is chunkOr.
    void addChunk(const U* magnitudes, uint32_t entries, U chunkOr) { addChunk(magnitudes, magnitudes, entries, chunkOr); }

    // As addChunk, with the chunk's magnitudes also as 32-bit values (`narrow`, for the comparisons
    // of short chunks: more of them to a vector) where all of them fit in 32 bits.
    template <typename Narrow>
    void addChunk(const U* magnitudes, const Narrow* narrow, uint32_t entries, U chunkOr) {
        all |= chunkOr;
        const uint32_t longest = bitLength(chunkOr);
#ifdef KD_P4DELTA_AVX512
        (void)narrow;
        chunks[longest] += entries;
        countShorter(magnitudes, entries, longest, shorter);
#else
        if (longest > kComparePasses + 1) {
            uint32_t j = 0;
            for (; j + kLanes <= entries; j += kLanes) {
                ++lengths[0][bitLength(magnitudes[j])];
                ++lengths[1][bitLength(magnitudes[j + 1])];
                ++lengths[2][bitLength(magnitudes[j + 2])];
                ++lengths[3][bitLength(magnitudes[j + 3])];
            }
            for (; j < entries; ++j) {
                ++lengths[0][bitLength(magnitudes[j])];
            }
            return;
        }
        chunks[longest] += entries;
        for (uint32_t w = 1; w < longest; ++w) {
            uint32_t fits = 0;
            for (uint32_t j = 0; j < entries; ++j) {
                fits += (static_cast<uint32_t>(narrow[j]) >> w) == 0;  // every value is below 2^5
            }
            shorter[w] += fits;
        }
#endif
    }
};

// The choice of chooseWidth32/64 (WidthChoice.h) from the histogram of `count` magnitudes; the
// ratio is in [0, 1] and count above 0.
template <typename U>
void choose(const Histogram<U>& histogram, uint32_t count, float ratio, int32_t* normalWidth,
            int32_t* exceptionWidth, int32_t* normalCount);

}  // namespace widths
}  // namespace p4delta
