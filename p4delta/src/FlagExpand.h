#pragma once
#include <cstdint>

#ifdef __SSSE3__
#include <tmmintrin.h>

// Merging four int32 entries at a time where the machine has SSSE3: the flag bits of the four
// entries index a table of byte shuffles that move the next normal and the next exception values
// into their lanes, the sign mask of the lanes and the number of normals among them.
namespace p4delta {
namespace expand {

// 64 bytes, aligned, so that a row is one cache line and its vectors are aligned operands.
struct alignas(64) FourEntries {
    uint8_t normalShuffle[16];
    uint8_t exceptionShuffle[16];
    uint32_t negative[4];
    uint32_t normals;
};

// One entry per value of the flag bits of four entries (F bits each: normal, then sign).
template <uint32_t F>
struct FourEntryTable {
    FourEntries row[1u << (4 * F)];
};

template <uint32_t F>
constexpr FourEntryTable<F> makeTable() {
    FourEntryTable<F> table{};
    for (uint32_t bits = 0; bits < (1u << (4 * F)); ++bits) {
        FourEntries& r = table.row[bits];
        uint32_t normals = 0, exceptions = 0;
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const uint32_t flag = bits >> (F * lane);
            const bool normal = (flag & 1) != 0;
            // A clear sign bit (2-bit flags) marks a negative value.
            r.negative[lane] = F == 2 && (flag & 2) == 0 ? ~uint32_t{0} : 0;
            const uint32_t source = normal ? normals++ : exceptions++;
            for (uint32_t b = 0; b < 4; ++b) {
                const auto from = static_cast<uint8_t>(4 * source + b);
                r.normalShuffle[4 * lane + b] = normal ? from : 0x80;
                r.exceptionShuffle[4 * lane + b] = normal ? 0x80 : from;
            }
        }
        r.normals = normals;
    }
    return table;
}

template <uint32_t F>
constexpr FourEntryTable<F> kTable = makeTable<F>();

// The signed (not yet summed) values of four entries whose flag bits are `bits`; advances the
// normal and exception cursors past the values taken. Each cursor may read 4 values past it.
template <uint32_t F>
inline __m128i fourValues(uint32_t bits, const uint32_t*& normals, const uint32_t*& exceptions) {
    const FourEntries& r = kTable<F>.row[bits];
    const __m128i n = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(normals)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(r.normalShuffle)));
    const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(exceptions)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(r.exceptionShuffle)));
    normals += r.normals;
    exceptions += 4 - r.normals;
    __m128i v = _mm_or_si128(n, e);
    if (F == 2) {
        const __m128i negative = _mm_load_si128(reinterpret_cast<const __m128i*>(r.negative));
        v = _mm_sub_epi32(_mm_xor_si128(v, negative), negative);
    }
    return v;
}

// Each lane plus the lanes below it and `carry` (the previous sum in every lane); `carry` becomes
// the last lane's sum in every lane.
inline __m128i runningSum(__m128i v, __m128i& carry) {
    v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi32(v, carry);
    carry = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
    return v;
}

}  // namespace expand
}  // namespace p4delta
#endif
