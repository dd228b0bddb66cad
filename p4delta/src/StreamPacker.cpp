#include "p4delta/StreamPacker.h"

#include <cstring>
#include <vector>

#include "BitLength.h"
#include "BitPacking.h"
#include "BlockLayout.h"
#include "ChunkMasks.h"
#include "StreamPacking.h"
#include "p4delta/BlockScratch.h"

#ifdef __SSSE3__
#include <tmmintrin.h>
#endif

namespace p4delta {
namespace {

// The bits of x at the even positions of a 64-bit word: bit i goes to bit 2i.
inline uint64_t spreadBits(uint32_t x) {
    uint64_t v = x;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    v = (v | v << 8) & 0x00FF00FF00FF00FFull;
    v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Full;
    v = (v | v << 2) & 0x3333333333333333ull;
    v = (v | v << 1) & 0x5555555555555555ull;
    return v;
}

// Appends the values of a chunk to the normals (bit j of `fits` set) and the exceptions; each
// array may be written BlockScratch::kSpare entries past its end.
template <typename U>
inline void appendSplit(const U* magnitudes, uint32_t entries, uint64_t fits, U* normals, uint32_t& normalsAt,
                        U* exceptions, uint32_t& exceptionsAt) {
    for (uint32_t j = 0; j < entries; ++j) {
        const U m = magnitudes[j];
        const auto isNormal = static_cast<uint32_t>((fits >> j) & 1);
        normals[normalsAt] = m;
        exceptions[exceptionsAt] = m;
        normalsAt += isNormal;
        exceptionsAt += isNormal ^ 1;
    }
}

#ifdef __SSSE3__
// Byte shuffles that move the lanes of one vector of Lanes values whose bit of the row's index is
// set to the front, in order.
template <uint32_t Lanes>
struct CompressTable {
    uint8_t row[1u << Lanes][16];
};

template <uint32_t Lanes>
constexpr CompressTable<Lanes> makeCompressTable() {
    constexpr uint32_t kLaneBytes = 16 / Lanes;
    CompressTable<Lanes> table{};
    for (uint32_t bits = 0; bits < (1u << Lanes); ++bits) {
        uint32_t at = 0;
        for (uint32_t lane = 0; lane < Lanes; ++lane) {
            if ((bits >> lane) & 1) {
                for (uint32_t b = 0; b < kLaneBytes; ++b) {
                    table.row[bits][kLaneBytes * at + b] = static_cast<uint8_t>(kLaneBytes * lane + b);
                }
                ++at;
            }
        }
        for (uint32_t b = kLaneBytes * at; b < 16; ++b) {
            table.row[bits][b] = 0x80;
        }
    }
    return table;
}

template <typename U>
constexpr CompressTable<16 / sizeof(U)> kCompress = makeCompressTable<16 / sizeof(U)>();

// Four int32 or two int64 values per step, by byte shuffles.
template <typename U>
inline void appendSplitLanes(const U* magnitudes, uint32_t entries, uint64_t fits, U* normals, uint32_t& normalsAt,
                             U* exceptions, uint32_t& exceptionsAt) {
    constexpr uint32_t kLanes = 16 / sizeof(U);
    constexpr uint32_t kAll = (1u << kLanes) - 1;
    const auto& rows = kCompress<U>.row;
    uint32_t j = 0;
    for (; j + kLanes <= entries; j += kLanes) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(magnitudes + j));
        const auto bits = static_cast<uint32_t>(fits >> j) & kAll;
        const auto normal = static_cast<uint32_t>(__builtin_popcount(bits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(normals + normalsAt),
                         _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[bits]))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(exceptions + exceptionsAt),
                         _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[bits ^ kAll]))));
        normalsAt += normal;
        exceptionsAt += kLanes - normal;
    }
    for (; j < entries; ++j) {
        const auto isNormal = static_cast<uint32_t>((fits >> j) & 1);
        normals[normalsAt] = magnitudes[j];
        exceptions[exceptionsAt] = magnitudes[j];
        normalsAt += isNormal;
        exceptionsAt += isNormal ^ 1;
    }
}

template <>
inline void appendSplit<uint32_t>(const uint32_t* magnitudes, uint32_t entries, uint64_t fits, uint32_t* normals,
                                  uint32_t& normalsAt, uint32_t* exceptions, uint32_t& exceptionsAt) {
#ifdef KD_P4DELTA_AVX512
    wide::appendSplit(magnitudes, entries, fits, normals, normalsAt, exceptions, exceptionsAt);
#else
    appendSplitLanes(magnitudes, entries, fits, normals, normalsAt, exceptions, exceptionsAt);
#endif
}

template <>
inline void appendSplit<uint64_t>(const uint64_t* magnitudes, uint32_t entries, uint64_t fits, uint64_t* normals,
                                  uint32_t& normalsAt, uint64_t* exceptions, uint32_t& exceptionsAt) {
    appendSplitLanes(magnitudes, entries, fits, normals, normalsAt, exceptions, exceptionsAt);
}
#endif

// ORs one word into the zeroed streams: the last flag word may share bytes with normals packed
// before it.
inline void orWord(uint8_t* p, uint64_t word) { storeLittle<uint64_t>(p, loadLittle<uint64_t>(p) | word); }

// Stores the flag words of one chunk: 64 1-bit entries to a word, or 32 2-bit entries (sign as
// the high bit); the bits past the chunk's entries are 0. A word is stored only when it holds an
// entry, so no store reaches past the streams' zeroed tail.
template <uint32_t F>
inline void storeFlags(uint8_t* streams, uint32_t chunk, uint32_t entries, uint64_t normals, uint64_t signs) {
    if (F == 1) {
        orWord(streams + 8 * chunk, normals);
        return;
    }
    orWord(streams + 16 * chunk,
           spreadBits(static_cast<uint32_t>(normals)) | spreadBits(static_cast<uint32_t>(signs)) << 1);
    if (entries > 32) {
        orWord(streams + 16 * chunk + 8,
               spreadBits(static_cast<uint32_t>(normals >> 32)) | spreadBits(static_cast<uint32_t>(signs >> 32)) << 1);
    }
}

template <uint32_t F, typename U>
void packStreams(const PackInput<U>& in, uint8_t* streams, uint32_t w1, uint32_t w2, uint32_t n, int32_t* length) {
    const uint64_t bytes = layout::streamBytes(in.count, F, w1, w2, n);
    std::memset(streams, 0, bytes + layout::kZeroedTail);

    const bool allNormal = n == in.count;
    const uint64_t normalsBit = uint64_t{F} * in.count;
    if (allNormal) {
        for (uint32_t first = 0, chunk = 0; first < in.count; first += 64, ++chunk) {
            const uint32_t entries = in.count - first < 64 ? in.count - first : 64;
            storeFlags<F>(streams, chunk, entries, lowMask<uint64_t>(entries), in.signWords[chunk]);
        }
        bulk::pack(in.magnitudes, in.count, w1, streams, normalsBit);
        *length = static_cast<int32_t>(bytes + layout::kZeroedTail);
        return;
    }
    // The normals of chunks with exceptions wait in in.normals, to go at pendingBit; a chunk without
    // exceptions first sends them, then goes straight from the magnitudes, with no copy.
    uint64_t pendingBit = normalsBit;
    uint32_t normalsAt = 0;
    uint32_t exceptionsAt = 0;
    for (uint32_t first = 0, chunk = 0; first < in.count; first += 64, ++chunk) {
        const uint32_t entries = in.count - first < 64 ? in.count - first : 64;
        const U* m = in.magnitudes + first;
        const uint64_t fits = masks::fitMask(m, entries, w1);
        if (fits == lowMask<uint64_t>(entries)) {
            bulk::pack(in.normals, normalsAt, w1, streams, pendingBit);
            pendingBit += uint64_t{w1} * (normalsAt + entries);
            bulk::pack(m, entries, w1, streams, pendingBit - uint64_t{w1} * entries);
            normalsAt = 0;
        } else {
            appendSplit(m, entries, fits, in.normals, normalsAt, in.exceptions, exceptionsAt);
        }
        storeFlags<F>(streams, chunk, entries, fits, in.signWords[chunk]);
    }
    bulk::pack(in.normals, normalsAt, w1, streams, pendingBit);
    bulk::pack(in.exceptions, exceptionsAt, w2, streams, normalsBit + uint64_t{w1} * n);
    *length = static_cast<int32_t>(bytes + layout::kZeroedTail);
}

// The public packers take one sign byte per value.
template <typename U>
int32_t packFromSignBytes(const U* magnitudes, const uint8_t* signs, uint32_t count, uint8_t* streams,
                          int32_t normalWidth, int32_t exceptionWidth, int32_t normalCount, int32_t* length,
                          bool signFlag) {
    std::vector<uint64_t> signWords(count / 64 + 1, 0);
    for (uint32_t i = 0; i < count; ++i) {
        signWords[i / 64] |= uint64_t{signs[i] != 0} << (i % 64);
    }
    std::vector<U> normals(count + BlockScratch::kSpare);
    std::vector<U> exceptions(count + BlockScratch::kSpare);
    packBlockStreams(PackInput<U>{magnitudes, signWords.data(), count, normals.data(), exceptions.data()}, signFlag,
                     streams, normalWidth, exceptionWidth, normalCount, length);
    return 0;
}

}  // namespace

template <typename U>
void packBlockStreams(const PackInput<U>& input, bool signFlag, uint8_t* streams, int32_t normalWidth,
                      int32_t exceptionWidth, int32_t normalCount, int32_t* length) {
    const auto w1 = static_cast<uint32_t>(normalWidth);
    const auto w2 = static_cast<uint32_t>(exceptionWidth);
    const auto n = static_cast<uint32_t>(normalCount);
    if (signFlag) {
        packStreams<2>(input, streams, w1, w2, n, length);
    } else {
        packStreams<1>(input, streams, w1, w2, n, length);
    }
}

template void packBlockStreams(const PackInput<uint32_t>&, bool, uint8_t*, int32_t, int32_t, int32_t, int32_t*);
template void packBlockStreams(const PackInput<uint64_t>&, bool, uint8_t*, int32_t, int32_t, int32_t, int32_t*);

int32_t packInt32Block(const uint32_t* magnitudes, const uint8_t* signs, uint32_t count,
                       uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                       int32_t normalCount, int32_t* length, uint8_t signFlag) {
    return packFromSignBytes(magnitudes, signs, count, streams, normalWidth, exceptionWidth, normalCount, length,
                             signFlag != 0);
}

int32_t packInt64Block(const uint64_t* magnitudes, const uint8_t* signs, uint32_t count,
                       uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                       int32_t normalCount, int32_t* length, uint8_t signFlag) {
    return packFromSignBytes(magnitudes, signs, count, streams, normalWidth, exceptionWidth, normalCount, length,
                             signFlag != 0);
}

// Magnitudes are unsigned throughout, so the wide block's streams are those of the int64 block.
int32_t packInt64BlockWide(const uint64_t* magnitudes, const uint8_t* signs, uint32_t count,
                           uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                           int32_t normalCount, int32_t* length, uint8_t signFlag) {
    return packInt64Block(magnitudes, signs, count, streams, normalWidth, exceptionWidth,
                          normalCount, length, signFlag);
}

int32_t packInt32DeltaBlock(const uint32_t* magnitudes, const uint8_t* signs, uint32_t count,
                            uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                            int32_t normalCount, int32_t* length) {
    return packFromSignBytes(magnitudes, signs, count, streams, normalWidth, exceptionWidth, normalCount, length,
                             true);
}

}  // namespace p4delta
