#include "p4delta/BlockEncoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "BlockLayout.h"
#include "ChunkMasks.h"
#include "ConstantStreams.h"
#include "StreamPacking.h"
#include "WidthHistogram.h"
#include "p4delta/BlockKind.h"

namespace p4delta {
namespace {

// A block's magnitudes and sign words in the scratch, with their bit-length histogram, from one
// pass over the values. The magnitudes of an int64 block whose magnitudes all fit in 32 bits are
// kept as 32-bit values (`narrow`), which pack to the same streams.
template <typename U>
struct Prepared {
    PackInput<U> input;
    PackInput<uint32_t> narrowInput{};
    bool narrow = false;
    widths::Histogram<U> histogram;
    bool anyNegative = false;
};

// The magnitudes of the values first .. first + entries - 1 (entries at most 64) of a block, or
// of their differences to their predecessors (the first value's difference is 0: it travels in the
// header), ORed into chunkOr; returns the chunk's negative bits. Branch-free, with the bits
// gathered in registers.
template <bool Delta, typename U>
inline uint64_t chunkMagnitudes(const U* values, uint32_t first, uint32_t entries, U* magnitudes, U& chunkOr) {
    // The first difference of a block is 0; every other one reads its predecessor.
    const uint32_t from = Delta && first == 0 ? 1 : 0;
    if (from == 1) {
        magnitudes[0] = 0;
    }
    return masks::storeMagnitudes<Delta>(values, first, from, entries, magnitudes, chunkOr);
}

// As chunkMagnitudes, and into the histogram.
template <bool Delta, typename U>
inline uint64_t storeChunk(const U* values, uint32_t first, uint32_t entries, U* magnitudes,
                           widths::Histogram<U>& histogram) {
    U chunkOr = 0;
    const uint64_t negatives = chunkMagnitudes<Delta>(values, first, entries, magnitudes, chunkOr);
    histogram.addChunk(magnitudes, entries, chunkOr);
    return negatives;
}

template <bool Delta, typename U>
uint64_t storeMagnitudes(const U* values, uint32_t count, U* magnitudes, uint64_t* signWords,
                         widths::Histogram<U>& histogram) {
    uint64_t negatives = 0;
    for (uint32_t first = 0; first < count; first += 64) {
        const uint32_t entries = count - first < 64 ? count - first : 64;
        const uint64_t chunkNegatives = storeChunk<Delta>(values, first, entries, magnitudes + first, histogram);
        // A set sign bit marks a non-negative value.
        signWords[first / 64] = ~chunkNegatives & lowMask<uint64_t>(entries);
        negatives |= chunkNegatives;
    }
    return negatives;
}

// As storeMagnitudes for an int64 block, each chunk's magnitudes first into a buffer in the
// first-level cache, then into the scratch: as 32-bit values while every magnitude so far fits in
// 32 bits (small steps of times and volumes: half the bytes written here and read by the packer),
// else as 64-bit values, the narrow ones so far widened once.
template <bool Delta>
uint64_t storeMagnitudes64(const uint64_t* values, uint32_t count, BlockScratch& scratch, uint64_t* signWords,
                           Prepared<uint64_t>& prepared) {
    uint64_t negatives = 0;
    uint64_t chunk[64];
    uint32_t* narrow = scratch.values<uint32_t>(0, count);
    uint64_t* wide = nullptr;
    uint32_t narrowChunk[64];
    for (uint32_t first = 0; first < count; first += 64) {
        const uint32_t entries = count - first < 64 ? count - first : 64;
        uint64_t chunkOr = 0;
        const uint64_t chunkNegatives = chunkMagnitudes<Delta>(values, first, entries, chunk, chunkOr);
        signWords[first / 64] = ~chunkNegatives & lowMask<uint64_t>(entries);
        negatives |= chunkNegatives;
        if ((chunkOr >> 32) == 0) {
            // Narrowed for the histogram's comparisons; straight into the scratch while it is narrow.
            uint32_t* to = wide == nullptr ? narrow + first : narrowChunk;
            masks::narrowLanes(chunk, entries, to);
            prepared.histogram.addChunk(chunk, to, entries, chunkOr);
            if (wide == nullptr) {
                continue;
            }
        } else {
            prepared.histogram.addChunk(chunk, entries, chunkOr);
            if (wide == nullptr) {
                wide = scratch.values<uint64_t>(0, count);
                std::copy(narrow, narrow + first, wide);
            }
        }
        std::copy(chunk, chunk + entries, wide + first);
    }
    prepared.narrow = wide == nullptr;
    if (prepared.narrow) {
        prepared.narrowInput = {narrow, signWords, count, scratch.values<uint32_t>(1, count),
                                scratch.values<uint32_t>(2, count)};
    } else {
        prepared.input = {wide, signWords, count, scratch.values<uint64_t>(1, count),
                          scratch.values<uint64_t>(2, count)};
    }
    return negatives;
}

template <typename T>
Prepared<std::make_unsigned_t<T>> prepare(const T* values, uint32_t count, bool delta, BlockScratch& scratch) {
    using U = std::make_unsigned_t<T>;
    Prepared<U> prepared;
    uint64_t* signWords = scratch.signWords(count);
    const U* bits = reinterpret_cast<const U*>(values);
    uint64_t negatives = 0;
    if constexpr (sizeof(U) == 8) {
        negatives = delta ? storeMagnitudes64<true>(bits, count, scratch, signWords, prepared)
                          : storeMagnitudes64<false>(bits, count, scratch, signWords, prepared);
    } else {
        U* m = scratch.values<U>(0, count);
        negatives = delta ? storeMagnitudes<true>(bits, count, m, signWords, prepared.histogram)
                          : storeMagnitudes<false>(bits, count, m, signWords, prepared.histogram);
        prepared.input = {m, signWords, count, scratch.values<U>(1, count), scratch.values<U>(2, count)};
    }
    prepared.anyNegative = negatives != 0;
    return prepared;
}

// Chooses the widths and writes the streams at `streams`; 2 for a ratio outside [0, 1].
template <typename U>
int32_t packPrepared(const Prepared<U>& prepared, bool signFlag, float ratio, uint8_t* streams,
                     layout::CountsAndWidths& fields, int32_t* packed) {
    if (!(ratio >= 0.0f && ratio <= 1.0f)) {
        return 2;
    }
    int32_t w1 = 0, w2 = 0, n = 0;
    const uint32_t count = prepared.narrow ? prepared.narrowInput.count : prepared.input.count;
    widths::choose(prepared.histogram, count, ratio, &w1, &w2, &n);
    if (prepared.narrow) {
        packBlockStreams(prepared.narrowInput, signFlag, streams, w1, w2, n, packed);
    } else {
        packBlockStreams(prepared.input, signFlag, streams, w1, w2, n, packed);
    }
    fields.count = count;
    fields.normalCount = static_cast<uint32_t>(n);
    fields.normalWidth = static_cast<uint32_t>(w1);
    fields.exceptionWidth = static_cast<uint32_t>(w2);
    return 0;
}

// As packPrepared for `count` values all equal to `value`: their differences are 0, otherwise
// each is its own magnitude and sign. Returns whether the stored values are negative.
template <typename T>
bool packConstant(T value, uint32_t count, bool delta, float ratio, uint8_t* streams,
                  layout::CountsAndWidths& fields, int32_t* packed) {
    using U = std::make_unsigned_t<T>;
    const bool negative = !delta && value < 0;
    const U magnitude = delta ? U{0} : negative ? U{0} - static_cast<U>(value) : static_cast<U>(value);
    const constant::Widths widths = constant::widthsOf(magnitude, ratio);
    *packed = static_cast<int32_t>(constant::packStreams(magnitude, negative, count, widths.normal, streams));
    fields.count = count;
    fields.normalCount = count;
    fields.normalWidth = widths.normal;
    fields.exceptionWidth = widths.exception;
    return negative;
}

// The scratch of the encoders called without one: one per thread.
BlockScratch& threadScratch() {
    thread_local BlockScratch scratch;
    return scratch;
}

// Encodes the int32, int64 and wide int64 blocks, which differ only in header and trailer.
template <typename T>
int32_t encodeBlock(BlockKind kind, const T* values, int32_t count, float ratio, uint8_t* out,
                    int32_t* length, uint8_t delta, BlockScratch& scratch) {
    layout::checkBlockCount(kind, count);
    const uint32_t headerSize =
        kind == BlockKind::Int64Wide ? layout::kHeaderWide : layout::kHeader32;
    if (count == 0) {
        std::memset(out, 0, headerSize);
        *length = static_cast<int32_t>(headerSize);
        return 0;
    }

    layout::CountsAndWidths fields;
    int32_t packed = 0;
    bool anyNegative = false;
    if (ratio >= 0.0f && ratio <= 1.0f && constant::allEqual(values, static_cast<uint32_t>(count))) {
        anyNegative = packConstant(values[0], static_cast<uint32_t>(count), delta != 0, ratio, out + headerSize,
                                   fields, &packed);
    } else {
        const auto prepared = prepare(values, static_cast<uint32_t>(count), delta != 0, scratch);
        const int32_t rc = packPrepared(prepared, prepared.anyNegative, ratio, out + headerSize, fields, &packed);
        if (rc != 0) {
            return rc;
        }
        anyNegative = prepared.anyNegative;
    }
    fields.flags = static_cast<uint8_t>((delta ? layout::kDeltaFlagBit : 0) |
                                        (anyNegative ? layout::kSignFlagBit : 0));

    const int64_t first = values[0];
    const uint32_t trailerAt = headerSize + static_cast<uint32_t>(packed) - layout::kZeroedTail;
    if (kind == BlockKind::Int64Wide) {
        storeLittle<uint64_t>(out, static_cast<uint64_t>(first));
        layout::writeCountsAndWidths(out + 8, fields);
        *length = static_cast<int32_t>(trailerAt + layout::kWideTrailer);
    } else {
        storeLittle<uint32_t>(out, static_cast<uint32_t>(first));
        layout::writeCountsAndWidths(out + 4, fields);
        storeLittle<uint64_t>(out + trailerAt, static_cast<uint64_t>(first));
        *length = static_cast<int32_t>(headerSize) + packed;
    }
    return 0;
}

}  // namespace

int32_t encodeInt32Block(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta, BlockScratch& scratch) {
    return encodeBlock(BlockKind::Int32, values, count, ratio, out, length, delta, scratch);
}

int32_t encodeInt64Block(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta, BlockScratch& scratch) {
    return encodeBlock(BlockKind::Int64, values, count, ratio, out, length, delta, scratch);
}

int32_t encodeInt64BlockWide(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                             int32_t* length, uint8_t delta, BlockScratch& scratch) {
    return encodeBlock(BlockKind::Int64Wide, values, count, ratio, out, length, delta, scratch);
}

int32_t encodeInt32DeltaBlock(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                              int32_t* length, BlockScratch& scratch) {
    layout::checkBlockCount(BlockKind::Int32Delta, count);
    layout::CountsAndWidths fields;
    int32_t packed = 0;
    if (count > 0) {
        const auto prepared = prepare(values, static_cast<uint32_t>(count), true, scratch);
        const int32_t rc = packPrepared(prepared, true, ratio, out + layout::kHeaderDelta, fields, &packed);
        if (rc != 0) {
            return rc;
        }
    }
    const int32_t header[5] = {static_cast<int32_t>(fields.normalCount), static_cast<int32_t>(fields.normalWidth),
                               static_cast<int32_t>(fields.exceptionWidth), count, count > 0 ? values[0] : 0};
    for (int field = 0; field < 5; ++field) {
        storeLittle<uint32_t>(out + 4 * field, static_cast<uint32_t>(header[field]));
    }
    *length = static_cast<int32_t>(layout::kHeaderDelta) + packed;
    return 0;
}

int32_t encodeInt32Block(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta) {
    return encodeInt32Block(values, count, ratio, out, length, delta, threadScratch());
}

int32_t encodeInt64Block(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta) {
    return encodeInt64Block(values, count, ratio, out, length, delta, threadScratch());
}

int32_t encodeInt64BlockWide(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                             int32_t* length, uint8_t delta) {
    return encodeInt64BlockWide(values, count, ratio, out, length, delta, threadScratch());
}

int32_t encodeInt32DeltaBlock(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                              int32_t* length) {
    return encodeInt32DeltaBlock(values, count, ratio, out, length, threadScratch());
}

}  // namespace p4delta
