#pragma once
#include <cstdint>

#ifdef __SSSE3__
#include <tmmintrin.h>

// Merging one vector of entries at a time where the machine has SSSE3: four int32 or two int64
// entries per step. The flag bits of the entries index a table of byte shuffles that move the next
// normal and the next exception values into their lanes, the signs of the lanes and the numbers of
// normals and exceptions among them.
namespace p4delta {
namespace expand {

template <typename U>
constexpr uint32_t kLanes = 16 / sizeof(U);

// 64 bytes, aligned, so that a row is one cache line and its vectors are aligned operands.
struct alignas(64) LaneEntries {
    uint8_t normalShuffle[16];
    uint8_t exceptionShuffle[16];
    // Per lane: 64-bit lanes all ones for a negative value, else 0; 32-bit lanes -1 for a
    // negative value, else 1 (the operand of a sign instruction).
    uint8_t sign[16];
    uint32_t normals;
    uint32_t exceptions;
};

// One row per value of the flag bits of one vector of entries (F bits each: normal, then sign).
template <uint32_t F, typename U>
struct LaneEntryTable {
    LaneEntries row[1u << (kLanes<U> * F)];
};

template <uint32_t F, typename U>
constexpr LaneEntryTable<F, U> makeTable() {
    LaneEntryTable<F, U> table{};
    for (uint32_t bits = 0; bits < (1u << (kLanes<U> * F)); ++bits) {
        LaneEntries& r = table.row[bits];
        uint32_t normals = 0, exceptions = 0;
        for (uint32_t lane = 0; lane < kLanes<U>; ++lane) {
            const uint32_t flag = bits >> (F * lane);
            const bool normal = (flag & 1) != 0;
            const uint32_t source = normal ? normals++ : exceptions++;
            // A clear sign bit (2-bit flags) marks a negative value.
            const bool negative = F == 2 && (flag & 2) == 0;
            for (uint32_t b = 0; b < sizeof(U); ++b) {
                const auto from = static_cast<uint8_t>(sizeof(U) * source + b);
                r.normalShuffle[sizeof(U) * lane + b] = normal ? from : 0x80;
                r.exceptionShuffle[sizeof(U) * lane + b] = normal ? 0x80 : from;
                const bool lowByte = b == 0;
                r.sign[sizeof(U) * lane + b] = negative ? 0xff : (sizeof(U) == 4 && lowByte ? 1 : 0);
            }
        }
        r.normals = normals;
        r.exceptions = exceptions;
    }
    return table;
}

template <uint32_t F, typename U>
constexpr LaneEntryTable<F, U> kTable = makeTable<F, U>();

inline __m128i addLanes(__m128i a, __m128i b, uint32_t) { return _mm_add_epi32(a, b); }
inline __m128i addLanes(__m128i a, __m128i b, uint64_t) { return _mm_add_epi64(a, b); }
// The lanes of v negated where the sign row says so.
inline __m128i applySigns(__m128i v, __m128i sign, uint32_t) { return _mm_sign_epi32(v, sign); }
inline __m128i applySigns(__m128i v, __m128i negative, uint64_t) {
    return _mm_sub_epi64(_mm_xor_si128(v, negative), negative);
}

// The signed (not yet summed) values of one vector of entries whose flag bits are `bits`; advances
// the normal and exception cursors past the values taken. Each cursor may read one vector past it.
template <uint32_t F, typename U>
inline __m128i laneValues(uint32_t bits, const U*& normals, const U*& exceptions) {
    const LaneEntries& r = kTable<F, U>.row[bits];
    const __m128i n = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(normals)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(r.normalShuffle)));
    const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(exceptions)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(r.exceptionShuffle)));
    normals += r.normals;
    exceptions += r.exceptions;
    const __m128i v = _mm_or_si128(n, e);
    return F == 2 ? applySigns(v, _mm_load_si128(reinterpret_cast<const __m128i*>(r.sign)), U{}) : v;
}

// Each lane plus the lanes below it, and the total of all lanes in every lane.
inline __m128i lanePrefix(__m128i v, __m128i& total, uint32_t) {
    v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
    total = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
    return v;
}
inline __m128i lanePrefix(__m128i v, __m128i& total, uint64_t) {
    v = _mm_add_epi64(v, _mm_slli_si128(v, 8));
    total = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 3, 2));
    return v;
}

// Each lane plus the lanes below it and `carry` (the previous sum in every lane); `carry` becomes
// the last lane's sum in every lane. The carry's chain from one vector to the next is one addition.
template <typename U>
inline __m128i runningSum(__m128i v, __m128i& carry) {
    __m128i total;
    v = addLanes(lanePrefix(v, total, U{}), carry, U{});
    carry = addLanes(carry, total, U{});
    return v;
}

}  // namespace expand
}  // namespace p4delta
#endif
