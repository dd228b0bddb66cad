#include "p4delta/BlockDecoder.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "BitPacking.h"
#include "BitSource.h"
#include "BlockLayout.h"
#include "FlagExpand.h"
#include "WideExpand.h"
#include "p4delta/BlockError.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

[[noreturn]] void refuse(const std::string& why) { throw utils::KDError(kErrorBadBlock, why); }

// What a header says about the streams that follow it.
struct BlockShape {
    uint64_t count = 0;
    uint64_t normalCount = 0;
    uint32_t normalWidth = 0;
    uint32_t exceptionWidth = 0;
    uint32_t flagBits = 1;
    bool delta = false;
    uint32_t headerSize = 0;
    uint64_t streamBytes = 0;  // set by checkShape
};

// Validates the header fields against the value width and the block's size; returns the offset of
// the trailer. `trailerSize` is the number of bytes a block of count > 0 carries after its streams.
uint64_t checkShape(BlockShape& shape, uint32_t valueBits, uint32_t trailerSize, size_t size) {
    if (shape.normalCount > shape.count) {
        refuse("malformed block: normal count " + std::to_string(shape.normalCount) +
               " exceeds the count " + std::to_string(shape.count));
    }
    uint64_t expected = shape.headerSize;
    if (shape.count > 0) {
        if (shape.normalWidth < 1 || shape.normalWidth > valueBits) {
            refuse("malformed block: normal width " + std::to_string(shape.normalWidth) +
                   " outside 1.." + std::to_string(valueBits));
        }
        if (shape.exceptionWidth > valueBits) {
            refuse("malformed block: exception width " + std::to_string(shape.exceptionWidth) +
                   " outside 0.." + std::to_string(valueBits));
        }
        shape.streamBytes = layout::streamBytes(shape.count, shape.flagBits, shape.normalWidth,
                                                shape.exceptionWidth, shape.normalCount);
        expected += shape.streamBytes + trailerSize;
    }
    if (size != expected) {
        refuse(std::string(size < expected ? "truncated block: " : "over-long block: ") +
               std::to_string(size) + " bytes, its header describes " + std::to_string(expected));
    }
    return shape.headerSize + shape.streamBytes;
}

void requireHeader(size_t size, uint32_t headerSize) {
    if (size < headerSize) {
        refuse("truncated block: " + std::to_string(size) + " bytes, the header needs " +
               std::to_string(headerSize));
    }
}

// Fills shape from the counts, widths and flags shared by the int32, int64 and wide headers.
void readCommonFields(const uint8_t* p, BlockShape& shape) {
    const layout::CountsAndWidths fields = layout::readCountsAndWidths(p);
    if ((fields.flags & ~(layout::kSignFlagBit | layout::kDeltaFlagBit)) != 0) {
        refuse("malformed block: reserved flag bits set in " + std::to_string(fields.flags));
    }
    shape.count = fields.count;
    shape.normalCount = fields.normalCount;
    shape.normalWidth = fields.normalWidth;
    shape.exceptionWidth = fields.exceptionWidth;
    shape.flagBits = (fields.flags & layout::kSignFlagBit) ? 2 : 1;
    shape.delta = (fields.flags & layout::kDeltaFlagBit) != 0;
}

// The flag words and exception values of the block being decoded and the window of its normal
// values, one set per thread.
template <typename U>
struct DecodeScratch {
    std::vector<uint64_t> flagWords;
    std::vector<U> normals;
    std::vector<U> exceptions;
};

template <typename U>
DecodeScratch<U>& threadScratch() {
    thread_local DecodeScratch<U> scratch;
    return scratch;
}

// Reads the flag words (64 / F entries each) and refuses a block whose flags mark a different
// number of normal values than its header says, before any value is placed by them.
template <uint32_t F>
void readFlags(const BlockShape& shape, const uint8_t* streams, const uint8_t* end, std::vector<uint64_t>& words) {
    constexpr uint64_t kPerWord = 64 / F;
    constexpr uint64_t kNormalBits = F == 1 ? ~uint64_t{0} : 0x5555555555555555ull;
    words.resize((shape.count + kPerWord - 1) / kPerWord);
    // The flags start the streams, so each whole word is one load (the header check put the flag
    // bytes inside the block); the last, partial word is read bit-exact.
    const uint64_t wholeWords = shape.count / kPerWord;
    uint64_t normalsSeen = 0;
    for (uint64_t word = 0; word < wholeWords; ++word) {
        words[word] = loadLittle<uint64_t>(streams + 8 * word);
        normalsSeen += static_cast<uint64_t>(__builtin_popcountll(words[word] & kNormalBits));
    }
    if (wholeWords < words.size()) {
        BitSource flags(streams, end, 64 * wholeWords);
        words[wholeWords] = flags.read(static_cast<uint32_t>(F * (shape.count - wholeWords * kPerWord)));
        normalsSeen += static_cast<uint64_t>(__builtin_popcountll(words[wholeWords] & kNormalBits));
    }
    if (normalsSeen != shape.normalCount) {
        refuse("malformed block: the flags mark " + std::to_string(normalsSeen) +
               " normal values, the header says " + std::to_string(shape.normalCount));
    }
}

// Unpacks `count` values of `width` bits (0 < width) from bit `bitOffset` of [streams, end) into out.
template <typename U>
void unpackValues(const uint8_t* streams, const uint8_t* end, uint64_t bitOffset, uint32_t width, uint64_t count,
                  U* out) {
    uint64_t done = 0;
#ifdef KD_P4DELTA_AVX512
    if constexpr (sizeof(U) == 4) {
        if (width == 1) {
            done = wide::unpackWidth1(streams, end, bitOffset, count, out);
        }
    }
#endif
    bulk::unpack(streams, end, bitOffset + done * width, width, count - done, out + done);
}

// Entries kept readable past the values of a stream: the merge reads up to one vector (at most
// sixteen values) of a stream past its cursor at any point.
constexpr uint64_t kSpareEntries = 16;

// Unpacks `count` values of one stream into `values`, with kSpareEntries past them. A width of 0
// reads zeros.
template <typename U>
void readStream(const uint8_t* streams, const uint8_t* end, uint64_t bitOffset, uint32_t width, uint64_t count,
                std::vector<U>& values) {
    values.resize(count + kSpareEntries);
    if (width == 0) {
        std::fill(values.begin(), values.end(), U{0});
    } else {
        unpackValues(streams, end, bitOffset, width, count, values.data());
    }
}

// The normal stream unpacked a window at a time into a buffer small enough to stay in the
// first-level cache, rather than whole into memory and read back from there.
template <typename U>
class NormalWindow {
public:
    static constexpr uint64_t kWindow = 2048;

    NormalWindow(const uint8_t* streams, const uint8_t* end, uint64_t bitOffset, uint32_t width, uint64_t count,
                 std::vector<U>& buffer)
        : m_pStreams(streams), m_pEnd(end), m_nBit(bitOffset), m_nWidth(width), m_nCount(count) {
        buffer.resize(kWindow + kSpareEntries);
        m_pBuffer = buffer.data();
        m_pFill = m_pBuffer;
    }

    const U* start() { return ensure(m_pBuffer, 1); }

    // Whether the window holds `want` values from `cursor` on, or all the stream has left.
    bool holds(const U* cursor, uint64_t want) const {
        return static_cast<uint64_t>(m_pFill - cursor) >= want || m_nUnpacked == m_nCount;
    }

    // The words of `perWord` entries that can be merged from `cursor` on before the window may run
    // dry (each takes at most `perWord` normal values); once the stream is unpacked, a count past any
    // block's that still multiplies by a word's entries without overflow.
    uint64_t wordsAhead(const U* cursor, uint64_t perWord) const {
        return m_nUnpacked == m_nCount ? ~uint64_t{0} / 128 : static_cast<uint64_t>(m_pFill - cursor) / perWord;
    }

    // `cursor` (a position in the window) or where its values moved to, with at least `want`
    // (at most 64) values from there on, or all the stream has left.
    const U* ensure(const U* cursor, uint64_t want) {
        if (holds(cursor, want)) {
            return cursor;
        }
        const auto kept = static_cast<uint64_t>(m_pFill - cursor);
        std::memmove(m_pBuffer, cursor, kept * sizeof(U));
        const uint64_t take = std::min(kWindow - kept, m_nCount - m_nUnpacked);
        unpackValues(m_pStreams, m_pEnd, m_nBit + m_nUnpacked * m_nWidth, m_nWidth, take, m_pBuffer + kept);
        m_nUnpacked += take;
        m_pFill = m_pBuffer + kept + take;
        return m_pBuffer;
    }

    // Places the next `count` normal values at `target`, or with `delta` their running sum from
    // `running` on (leaving `running` at the last): what the window holds from `cursor` on, then the
    // rest unpacked straight from the stream. Returns the cursor after them (the window is then empty
    // if the stream had to be read).
    const U* place(const U* cursor, uint64_t count, bool delta, U& running, U* target) {
        const uint64_t kept = std::min(count, static_cast<uint64_t>(m_pFill - cursor));
        for (uint64_t j = 0; j < kept; ++j) {
            running = delta ? static_cast<U>(running + cursor[j]) : cursor[j];
            target[j] = running;
        }
        const uint64_t rest = std::min(count - kept, m_nCount - m_nUnpacked);
        const uint64_t bit = m_nBit + m_nUnpacked * m_nWidth;
        if (delta) {
            bulk::unpackSum(m_pStreams, m_pEnd, bit, m_nWidth, rest, target + kept, running);
        } else if (rest > 0) {
            unpackValues(m_pStreams, m_pEnd, bit, m_nWidth, rest, target + kept);
            running = target[kept + rest - 1];
        }
        m_nUnpacked += rest;
        if (rest > 0) {
            m_pFill = m_pBuffer;
            return m_pBuffer;
        }
        return cursor + kept;
    }

private:
    const uint8_t* m_pStreams;
    const uint8_t* m_pEnd;
    uint64_t m_nBit;
    uint32_t m_nWidth;
    uint64_t m_nCount;
    uint64_t m_nUnpacked = 0;
    U* m_pBuffer = nullptr;
    const U* m_pFill = nullptr;
};

#if defined(__SSSE3__) && !defined(KD_P4DELTA_AVX512)
inline __m128i broadcast(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline __m128i broadcast(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }

// The whole vectors of entries of a block (four int32 or two int64 each), by the flag table;
// returns the entries placed and leaves the cursors and the sum after them.
template <uint32_t F, typename U>
uint64_t mergeLanes(const BlockShape& shape, const std::vector<uint64_t>& flagWords, bool delta,
                    NormalWindow<U>& window, const U*& normals, const U*& exceptions, U& running, U* out) {
    constexpr uint64_t kPerWord = 64 / F;
    constexpr uint32_t kLanes = expand::kLanes<U>;
    constexpr uint32_t kGroupBits = kLanes * F;
    const uint64_t whole = shape.count & ~uint64_t{kLanes - 1};
    __m128i carry = broadcast(running);
    for (uint64_t firstEntry = 0; firstEntry < whole; firstEntry += kPerWord) {
        const uint64_t flags = flagWords[firstEntry / kPerWord];
        const uint64_t entries = std::min(kPerWord, whole - firstEntry);
        U* target = out + firstEntry;
        if (F == 1 && flags == ~uint64_t{0} && !window.holds(normals, entries)) {
            // Every entry normal and none negative, and the window has run dry: the values straight
            // from the stream, summed as they are unpacked.
            running = static_cast<U>(_mm_cvtsi128_si64(carry));
            normals = window.place(normals, entries, delta, running, target);
            carry = broadcast(running);
            continue;
        }
        normals = window.ensure(normals, entries);
        if (F == 1 && flags == ~uint64_t{0}) {
            // Every entry normal and none negative: the values follow each other in the normal stream.
#pragma GCC unroll 4
            for (uint32_t j = 0; j < entries; j += kLanes) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(normals + j));
                if (delta) {
                    v = expand::runningSum<U>(v, carry);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + j), v);
            }
            normals += entries;
            continue;
        }
        uint64_t rest = flags;
        for (uint32_t j = 0; j < entries; j += kLanes, rest >>= kGroupBits) {
            const auto bits = static_cast<uint32_t>(rest) & lowMask<uint32_t>(kGroupBits);
            __m128i v = expand::laneValues<F>(bits, normals, exceptions);
            if (delta) {
                v = expand::runningSum<U>(v, carry);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + j), v);
        }
    }
    if (whole > 0) {
        running = out[whole - 1];
    }
    return whole;
}
#endif

#ifdef KD_P4DELTA_AVX512
// As mergeLanes, sixteen int32 (eight int64) entries per step, and the words between two refills of
// the window in one run without a call (a call would send the running sum through memory).
template <uint32_t F, typename U>
P4DELTA_WIDE_TARGET uint64_t mergeWide(const BlockShape& shape, const uint64_t* flagWords, bool delta,
                                       NormalWindow<U>& window, const U*& normalsAt, const U*& exceptionsAt,
                                       U& running, U* out) {
    constexpr uint64_t kPerWord = 64 / F;
    constexpr uint32_t kLanes = wide::kLanes<U>;
    constexpr uint32_t kGroupBits = kLanes * F;
    const uint64_t whole = shape.count & ~uint64_t{kLanes - 1};
    // The cursors in registers: the stores to out could alias the callers' copies.
    const U* normals = normalsAt;
    const U* exceptions = exceptionsAt;
    __m512i carry = wide::broadcast(running);
    for (uint64_t firstEntry = 0; firstEntry < whole;) {
        const uint64_t entries = std::min(kPerWord, whole - firstEntry);
        if (F == 1 && flagWords[firstEntry / kPerWord] == ~uint64_t{0} && !window.holds(normals, entries)) {
            // Every entry normal and none negative, and the window has run dry: the values straight
            // from the stream, summed as they are unpacked.
            running = wide::firstLane<U>(carry);
            normals = window.place(normals, entries, delta, running, out + firstEntry);
            carry = wide::broadcast(running);
            firstEntry += entries;
            continue;
        }
        normals = window.ensure(normals, entries);
        const uint64_t runStart = firstEntry;
        // The window holds this word's normals; it may hold fewer than a whole word's worth past them.
        const uint64_t words = std::max<uint64_t>(1, window.wordsAhead(normals, kPerWord));
        const uint64_t runEnd = std::min(whole, firstEntry + words * kPerWord);
        for (; firstEntry < runEnd; firstEntry += kPerWord) {
            uint64_t rest = flagWords[firstEntry / kPerWord];
            U* target = out + firstEntry;
            const uint64_t wordEntries = std::min(kPerWord, whole - firstEntry);
            for (uint32_t j = 0; j < wordEntries; j += kLanes, rest >>= kGroupBits) {
                const auto bits = static_cast<uint32_t>(rest) & lowMask<uint32_t>(kGroupBits);
                _mm512_storeu_si512(target + j, wide::laneValues(wide::laneMasks<F, U>(bits), normals, exceptions));
            }
        }
        if (delta) {
            // The sums in a second pass over the run, still in the first-level cache: fused into the
            // merge, the long chain of each vector's expansion and sum stalls the merge.
            wide::runningSums(out + runStart, runEnd - runStart, carry);
        }
    }
    if (whole > 0) {
        running = out[whole - 1];
    }
    normalsAt = normals;
    exceptionsAt = exceptions;
    return whole;
}
#endif

// Places the values by their flags, applies the signs and, for a delta block, the running sum
// from `first` (the first stored magnitude does not count: the header holds the first value).
template <uint32_t F, typename T>
void mergeStreams(const BlockShape& shape, const DecodeScratch<std::make_unsigned_t<T>>& scratch,
                  NormalWindow<std::make_unsigned_t<T>>& window, T first, T* out) {
    using U = std::make_unsigned_t<T>;
    constexpr uint64_t kPerWord = 64 / F;
    constexpr uint64_t kNormalBits = F == 1 ? ~uint64_t{0} : 0x5555555555555555ull;
    const U* normals = window.start();
    const U* exceptions = scratch.exceptions.data();
    const bool delta = shape.delta;
    const auto signedValue = [](U m, uint64_t flag) {
        // A clear sign bit (2-bit flags) marks a negative value.
        const U negative = F == 2 ? static_cast<U>(((flag >> 1) & 1) ^ 1) : U{0};
        return static_cast<U>((m ^ (U{0} - negative)) + negative);
    };
    // Starting the sum at first minus the first stored value makes the first output first.
    U running = 0;
    if (delta) {
        const uint64_t flag = scratch.flagWords[0];
        running = static_cast<U>(static_cast<U>(first) - signedValue((flag & 1) ? normals[0] : exceptions[0], flag));
    }
    uint64_t placed = 0;
#if defined(KD_P4DELTA_AVX512)
    placed = mergeWide<F>(shape, scratch.flagWords.data(), delta, window, normals, exceptions, running,
                          reinterpret_cast<U*>(out));
#elif defined(__SSSE3__)
    placed = mergeLanes<F>(shape, scratch.flagWords, delta, window, normals, exceptions, running,
                           reinterpret_cast<U*>(out));
#endif
    for (uint64_t firstEntry = placed; firstEntry < shape.count;) {
        const uint64_t skip = firstEntry % kPerWord;
        const uint64_t entries = std::min(kPerWord - skip, shape.count - firstEntry);
        uint64_t flags = scratch.flagWords[firstEntry / kPerWord] >> (F * skip);
        T* target = out + firstEntry;
        firstEntry += entries;
        normals = window.ensure(normals, entries);
        if ((flags & kNormalBits & lowMask<uint64_t>(F * entries)) == (kNormalBits & lowMask<uint64_t>(F * entries))) {
            // Every entry normal: the values follow each other in the normal stream.
            for (uint64_t j = 0; j < entries; ++j, flags >>= F) {
                const U v = signedValue(normals[j], flags);
                running = delta ? static_cast<U>(running + v) : v;
                target[j] = static_cast<T>(running);
            }
            normals += entries;
            continue;
        }
        for (uint64_t j = 0; j < entries; ++j, flags >>= F) {
            const uint64_t isNormal = flags & 1;
            // Both reads and a mask, not a branch: exceptions come at random.
            const U pick = U{0} - static_cast<U>(isNormal);
            const U m = (*normals & pick) | (*exceptions & ~pick);
            normals += isNormal;
            exceptions += isNormal ^ 1;
            const U v = signedValue(m, flags);
            running = delta ? static_cast<U>(running + v) : v;
            target[j] = static_cast<T>(running);
        }
    }
}

template <uint32_t F, typename T>
void readStreams(const BlockShape& shape, const uint8_t* streams, const uint8_t* end, T first, T* out) {
    using U = std::make_unsigned_t<T>;
    DecodeScratch<U>& scratch = threadScratch<U>();
    readFlags<F>(shape, streams, end, scratch.flagWords);
    const uint64_t normalsBit = F * shape.count;
    readStream(streams, end, normalsBit + uint64_t{shape.normalWidth} * shape.normalCount, shape.exceptionWidth,
               shape.count - shape.normalCount, scratch.exceptions);
    NormalWindow<U> normals(streams, end, normalsBit, shape.normalWidth, shape.normalCount, scratch.normals);
    mergeStreams<F>(shape, scratch, normals, first, out);
}

// A validated header and the block's first value, ready to decode.
template <typename T>
struct ParsedBlock {
    BlockShape shape;
    T first = 0;
};

// Decodes the streams of a parsed block into out (shape.count values).
template <typename T>
void decodeInto(const ParsedBlock<T>& block, const uint8_t* data, size_t size, T* out) {
    if (block.shape.count == 0) {
        return;
    }
    const uint8_t* streams = data + block.shape.headerSize;
    if (block.shape.flagBits == 2) {
        readStreams<2>(block.shape, streams, data + size, block.first, out);
    } else {
        readStreams<1>(block.shape, streams, data + size, block.first, out);
    }
}

template <typename T>
std::vector<T> decodeToVector(const ParsedBlock<T>& block, const uint8_t* data, size_t size) {
    std::vector<T> values(block.shape.count);
    decodeInto(block, data, size, values.data());
    return values;
}

template <typename T>
uint64_t decodeToBuffer(const ParsedBlock<T>& block, const uint8_t* data, size_t size, T* out, uint64_t capacity) {
    if (block.shape.count > capacity) {
        refuse("the block holds " + std::to_string(block.shape.count) + " values, the buffer " +
               std::to_string(capacity));
    }
    decodeInto(block, data, size, out);
    return block.shape.count;
}

// int32 and int64 blocks: 12-byte header, the first value as int64 after the streams.
template <typename T>
ParsedBlock<T> parseNarrowHeaderBlock(const uint8_t* data, size_t size) {
    ParsedBlock<T> block;
    BlockShape& shape = block.shape;
    shape.headerSize = layout::kHeader32;
    requireHeader(size, shape.headerSize);
    readCommonFields(data + 4, shape);
    const uint64_t trailerAt = checkShape(shape, sizeof(T) * 8, layout::kZeroedTail, size);
    if (shape.count == 0) {
        return block;
    }
    const auto headerFirst = loadLittle<uint32_t>(data);
    const auto first = static_cast<int64_t>(loadLittle<uint64_t>(data + trailerAt));
    const bool agrees = sizeof(T) == 4
                            ? first == static_cast<int64_t>(static_cast<int32_t>(headerFirst))
                            : static_cast<uint32_t>(first) == headerFirst;
    if (!agrees) {
        refuse("malformed block: the first value after the streams disagrees with the header");
    }
    block.first = static_cast<T>(first);
    return block;
}

ParsedBlock<int64_t> parseWideBlock(const uint8_t* data, size_t size) {
    ParsedBlock<int64_t> block;
    block.shape.headerSize = layout::kHeaderWide;
    requireHeader(size, block.shape.headerSize);
    readCommonFields(data + 8, block.shape);
    checkShape(block.shape, 64, layout::kWideTrailer, size);
    block.first = static_cast<int64_t>(loadLittle<uint64_t>(data));
    return block;
}

ParsedBlock<int32_t> parseDeltaBlock(const uint8_t* data, size_t size) {
    ParsedBlock<int32_t> block;
    BlockShape& shape = block.shape;
    shape.headerSize = layout::kHeaderDelta;
    requireHeader(size, shape.headerSize);
    int32_t header[5];
    for (int field = 0; field < 5; ++field) {
        header[field] = static_cast<int32_t>(loadLittle<uint32_t>(data + 4 * field));
    }
    const int32_t n = header[0], w1 = header[1], w2 = header[2], count = header[3];
    if (count < 0 || n < 0 || w1 < 0 || w2 < 0) {
        refuse("malformed block: negative header field");
    }
    shape.count = static_cast<uint64_t>(count);
    shape.normalCount = static_cast<uint64_t>(n);
    shape.normalWidth = static_cast<uint32_t>(w1);
    shape.exceptionWidth = static_cast<uint32_t>(w2);
    shape.flagBits = 2;
    shape.delta = true;
    checkShape(shape, 32, layout::kZeroedTail, size);
    block.first = header[4];
    return block;
}

}  // namespace

std::vector<int32_t> decodeInt32Block(const uint8_t* data, size_t size) {
    return decodeToVector(parseNarrowHeaderBlock<int32_t>(data, size), data, size);
}

std::vector<int64_t> decodeInt64Block(const uint8_t* data, size_t size) {
    return decodeToVector(parseNarrowHeaderBlock<int64_t>(data, size), data, size);
}

std::vector<int64_t> decodeInt64BlockWide(const uint8_t* data, size_t size) {
    return decodeToVector(parseWideBlock(data, size), data, size);
}

std::vector<int32_t> decodeInt32DeltaBlock(const uint8_t* data, size_t size) {
    return decodeToVector(parseDeltaBlock(data, size), data, size);
}

uint64_t decodeInt32Block(const uint8_t* data, size_t size, int32_t* out, uint64_t capacity) {
    return decodeToBuffer(parseNarrowHeaderBlock<int32_t>(data, size), data, size, out, capacity);
}

uint64_t decodeInt64Block(const uint8_t* data, size_t size, int64_t* out, uint64_t capacity) {
    return decodeToBuffer(parseNarrowHeaderBlock<int64_t>(data, size), data, size, out, capacity);
}

uint64_t decodeInt64BlockWide(const uint8_t* data, size_t size, int64_t* out, uint64_t capacity) {
    return decodeToBuffer(parseWideBlock(data, size), data, size, out, capacity);
}

uint64_t decodeInt32DeltaBlock(const uint8_t* data, size_t size, int32_t* out, uint64_t capacity) {
    return decodeToBuffer(parseDeltaBlock(data, size), data, size, out, capacity);
}

std::vector<int64_t> decodeBlock(BlockKind kind, const uint8_t* data, size_t size) {
    switch (kind) {
        case BlockKind::Int32: {
            const auto v = decodeInt32Block(data, size);
            return {v.begin(), v.end()};
        }
        case BlockKind::Int64: return decodeInt64Block(data, size);
        case BlockKind::Int64Wide: return decodeInt64BlockWide(data, size);
        case BlockKind::Int32Delta: {
            const auto v = decodeInt32DeltaBlock(data, size);
            return {v.begin(), v.end()};
        }
    }
    return {};
}

}  // namespace p4delta
