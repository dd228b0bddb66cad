#pragma once
#include <cstdint>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "BitLength.h"
#include "BitSink.h"
#include "BitSource.h"
#include "p4delta/BitWriter.h"
#include "p4delta/LittleEndian.h"

// Bulk packing of one fixed-width stream: groups of 32 values at a width known at compile time,
// with every shift and word index a constant, then the rest of the stream value by value.
namespace p4delta {
namespace bulk {

constexpr uint32_t kGroup = 32;

// 64-bit words holding a group of 32 values of W bits.
template <uint32_t W>
constexpr uint32_t groupWords() {
    return (kGroup * W + 63) / 64;
}

// ORs 32 values of W bits into the zeroed bit string at base, bit `bitOffset` onwards.
template <uint32_t W, typename U>
inline void packGroup(const U* values, uint8_t* base, uint64_t bitOffset) {
    constexpr uint32_t kWords = groupWords<W>();
    uint64_t words[kWords] = {};
#pragma GCC unroll 32
    for (uint32_t i = 0; i < kGroup; ++i) {
        const uint32_t bit = i * W;
        const uint64_t v = values[i];
        words[bit / 64] |= v << (bit % 64);
        if (bit % 64 + W > 64) {
            words[bit / 64 + 1] |= v >> (64 - bit % 64);
        }
    }
    constexpr uint32_t kFullWords = kGroup * W / 64;
#pragma GCC unroll 64
    for (uint32_t k = 0; k < kFullWords; ++k) {
        writeBits(base, bitOffset + 64 * k, 64, words[k]);
    }
    if (kFullWords < kWords) {
        writeBits(base, bitOffset + 64 * kFullWords, 32, words[kFullWords]);
    }
}

// The 64-bit words of a group of 32 values of W bits from bit `bitOffset` of base, one spare zero
// word after them. The caller guarantees that groupWords<W>() * 8 + 1 bytes from byte
// bitOffset / 8 on lie inside the string.
template <uint32_t W>
inline void loadGroupWords(const uint8_t* base, uint64_t bitOffset, uint64_t* words) {
    constexpr uint32_t kWords = groupWords<W>();
    const uint8_t* p = base + (bitOffset >> 3);
    const uint32_t r = static_cast<uint32_t>(bitOffset & 7);
#pragma GCC unroll 64
    for (uint32_t k = 0; k < kWords; ++k) {
        // The word starting at bit r of byte 8k: 64 - r bits of this load, r bits of the next byte.
        words[k] = loadLittle<uint64_t>(p + 8 * k) >> r | (uint64_t{p[8 * k + 8]} << 1) << (63 - r);
    }
    words[kWords] = 0;
}

// Value i of a group loaded by loadGroupWords.
template <uint32_t W>
inline uint64_t groupValue(const uint64_t* words, uint32_t i) {
    const uint32_t bit = i * W;
    uint64_t v = words[bit / 64] >> (bit % 64);
    if (bit % 64 + W > 64) {
        v |= words[bit / 64 + 1] << (64 - bit % 64);
    }
    return v & lowMask<uint64_t>(W);
}

// Reads 32 values of W bits from bit `bitOffset` of base, under the guarantee of loadGroupWords.
template <uint32_t W, typename U>
inline void unpackGroup(const uint8_t* base, uint64_t bitOffset, U* out) {
    uint64_t words[groupWords<W>() + 1];
    loadGroupWords<W>(base, bitOffset, words);
#pragma GCC unroll 32
    for (uint32_t i = 0; i < kGroup; ++i) {
        out[i] = static_cast<U>(groupValue<W>(words, i));
    }
}

// As unpackGroup, but stores the running sum: out[i] = running += value i.
template <uint32_t W, typename U>
inline void unpackSumGroup(const uint8_t* base, uint64_t bitOffset, U* out, U& running) {
    uint64_t words[groupWords<W>() + 1];
    loadGroupWords<W>(base, bitOffset, words);
    U sum = running;
#pragma GCC unroll 32
    for (uint32_t i = 0; i < kGroup; ++i) {
        sum = static_cast<U>(sum + groupValue<W>(words, i));
        out[i] = sum;
    }
    running = sum;
}

#ifdef __SSE2__
// Width 1 into 32-bit values, the commonest normal width of price ticks: four bits per step,
// each selected into its lane by a mask and a compare.
template <>
inline void unpackGroup<1, uint32_t>(const uint8_t* base, uint64_t bitOffset, uint32_t* out) {
    const auto bits = static_cast<uint32_t>(loadLittle<uint64_t>(base + (bitOffset >> 3)) >> (bitOffset & 7));
    const __m128i word = _mm_set1_epi32(static_cast<int>(bits));
    __m128i select = _mm_setr_epi32(1, 2, 4, 8);
#pragma GCC unroll 8
    for (uint32_t k = 0; k < kGroup; k += 4) {
        const __m128i set = _mm_cmpeq_epi32(_mm_and_si128(word, select), select);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_srli_epi32(set, 31));
        select = _mm_slli_epi32(select, 4);
    }
}
#endif

template <uint32_t W, typename U>
void packStream(const U* values, uint64_t count, uint8_t* base, uint64_t bitOffset) {
    uint64_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        packGroup<W>(values + i, base, bitOffset + i * W);
    }
    BitSink sink(base, bitOffset + i * W);
    for (; i < count; ++i) {
        sink.put(values[i], W);
    }
    sink.flush();
}

// Reads `count` values of W bits from bit `bitOffset` of [base, end) into out; with Sum, stores
// their running sum from `running` on instead and leaves `running` at the last.
template <uint32_t W, bool Sum, typename U>
void unpackStream(const uint8_t* base, const uint8_t* end, uint64_t bitOffset, uint64_t count, U* out,
                  U& running) {
    constexpr uint64_t kGroupBytes = groupWords<W>() * 8 + 1;
    uint64_t i = 0;
    for (; i + kGroup <= count; i += kGroup) {
        const uint64_t bit = bitOffset + i * W;
        if (static_cast<uint64_t>(end - base) < bit / 8 + kGroupBytes) {
            break;
        }
        if constexpr (Sum) {
            unpackSumGroup<W>(base, bit, out + i, running);
        } else {
            unpackGroup<W>(base, bit, out + i);
        }
    }
    BitSource source(base, end, bitOffset + i * W);
    for (; i < count; ++i) {
        const auto v = static_cast<U>(source.read(W));
        if constexpr (Sum) {
            running = static_cast<U>(running + v);
            out[i] = running;
        } else {
            out[i] = v;
        }
    }
}

template <typename U>
using PackFunction = void (*)(const U*, uint64_t, uint8_t*, uint64_t);
template <typename U>
using UnpackFunction = void (*)(const uint8_t*, const uint8_t*, uint64_t, uint64_t, U*, U&);

// One instance per width 1..bits of U, index 0 for width 1.
template <typename U, size_t... Widths>
constexpr auto packTable(std::index_sequence<Widths...>) {
    struct Table {
        PackFunction<U> pack[sizeof...(Widths)];
        UnpackFunction<U> unpack[sizeof...(Widths)];
        UnpackFunction<U> unpackSum[sizeof...(Widths)];
    };
    return Table{{&packStream<Widths + 1, U>...},
                 {&unpackStream<Widths + 1, false, U>...},
                 {&unpackStream<Widths + 1, true, U>...}};
}

template <typename U>
constexpr auto kTable = packTable<U>(std::make_index_sequence<sizeof(U) * 8>());

// ORs `count` values of `width` bits (1..bits of U, each below 2^width) into the zeroed bit
// string at base from bit `bitOffset` on; may touch up to 8 bytes past the last bit, as writeBits.
template <typename U>
inline void pack(const U* values, uint64_t count, uint32_t width, uint8_t* base, uint64_t bitOffset) {
    if (count > 0) {
        kTable<U>.pack[width - 1](values, count, base, bitOffset);
    }
}

// Reads `count` values of `width` bits (1..bits of U) from bit `bitOffset` of [base, end); bytes at
// or past end read as zero, as BitSource.
template <typename U>
inline void unpack(const uint8_t* base, const uint8_t* end, uint64_t bitOffset, uint32_t width, uint64_t count,
                   U* out) {
    if (count > 0) {
        U unused = 0;
        kTable<U>.unpack[width - 1](base, end, bitOffset, count, out, unused);
    }
}

// As unpack, but stores the running sum of the values from `running` on and leaves `running` at
// the last.
template <typename U>
inline void unpackSum(const uint8_t* base, const uint8_t* end, uint64_t bitOffset, uint32_t width, uint64_t count,
                      U* out, U& running) {
    if (count > 0) {
        kTable<U>.unpackSum[width - 1](base, end, bitOffset, count, out, running);
    }
}

}  // namespace bulk
}  // namespace p4delta
