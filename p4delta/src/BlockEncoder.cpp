#include "p4delta/BlockEncoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "BlockLayout.h"
#include "ChunkMasks.h"
#include "Int64BlockBuilder.h"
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

// The magnitudes of the `entries` values at `chunk` (at most 64) of a block, or of their
// differences to their predecessors (chunk[-1] before the first; the block's first difference is 0:
// its value travels in the header), ORed into chunkOr; returns the chunk's negative bits.
// Branch-free, with the bits gathered in registers.
template <bool Delta, typename U>
inline uint64_t chunkMagnitudes(const U* chunk, bool blockStart, uint32_t entries, U* magnitudes, U& chunkOr) {
    const uint32_t from = Delta && blockStart ? 1 : 0;
    if (from == 1) {
        magnitudes[0] = 0;
    }
    return masks::storeMagnitudes<Delta>(chunk, from, entries, magnitudes, chunkOr);
}

// As chunkMagnitudes for the chunk at `first`, and into the histogram.
template <bool Delta, typename U>
inline uint64_t storeChunk(const U* values, uint32_t first, uint32_t entries, U* magnitudes,
                           widths::Histogram<U>& histogram) {
    U chunkOr = 0;
    const uint64_t negatives = chunkMagnitudes<Delta>(values + first, first == 0, entries, magnitudes, chunkOr);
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

// The int32 block's magnitudes, sign words and histogram, from one pass over the values.
Prepared<uint32_t> prepare(const int32_t* values, uint32_t count, bool delta, BlockScratch& scratch) {
    Prepared<uint32_t> prepared;
    uint64_t* signWords = scratch.signWords(count);
    const auto* bits = reinterpret_cast<const uint32_t*>(values);
    uint32_t* m = scratch.values<uint32_t>(0, count);
    const uint64_t negatives = delta ? storeMagnitudes<true>(bits, count, m, signWords, prepared.histogram)
                                     : storeMagnitudes<false>(bits, count, m, signWords, prepared.histogram);
    prepared.input = {m, signWords, count, scratch.values<uint32_t>(1, count), scratch.values<uint32_t>(2, count)};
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

// The scratch of the encoders called without one: one per thread.
BlockScratch& threadScratch() {
    thread_local BlockScratch scratch;
    return scratch;
}

// Writes an int32, int64 or wide int64 block (they differ only in header and trailer) of
// `prepared`'s values, the first of which is `first`.
template <typename U>
int32_t writeBlock(BlockKind kind, const Prepared<U>& prepared, int64_t first, bool delta, float ratio,
                   uint8_t* out, int32_t* length) {
    const uint32_t headerSize =
        kind == BlockKind::Int64Wide ? layout::kHeaderWide : layout::kHeader32;
    layout::CountsAndWidths fields;
    int32_t packed = 0;
    const int32_t rc = packPrepared(prepared, prepared.anyNegative, ratio, out + headerSize, fields, &packed);
    if (rc != 0) {
        return rc;
    }
    fields.flags = static_cast<uint8_t>((delta ? layout::kDeltaFlagBit : 0) |
                                        (prepared.anyNegative ? layout::kSignFlagBit : 0));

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

// The bare header of a block without values.
int32_t writeEmptyBlock(BlockKind kind, uint8_t* out, int32_t* length) {
    const uint32_t headerSize = kind == BlockKind::Int64Wide ? layout::kHeaderWide : layout::kHeader32;
    std::memset(out, 0, headerSize);
    *length = static_cast<int32_t>(headerSize);
    return 0;
}

int32_t encodeBlock(BlockKind kind, const int32_t* values, int32_t count, float ratio, uint8_t* out,
                    int32_t* length, uint8_t delta, BlockScratch& scratch) {
    layout::checkBlockCount(kind, count);
    if (count == 0) {
        return writeEmptyBlock(kind, out, length);
    }
    const auto prepared = prepare(values, static_cast<uint32_t>(count), delta != 0, scratch);
    return writeBlock(kind, prepared, values[0], delta != 0, ratio, out, length);
}

// The int64 and wide int64 blocks go through the chunk builder, over the whole array.
int32_t encodeBlock(BlockKind kind, const int64_t* values, int32_t count, float ratio, uint8_t* out,
                    int32_t* length, uint8_t delta, BlockScratch& scratch) {
    layout::checkBlockCount(kind, count);
    Int64BlockBuilder builder;
    builder.start(scratch, static_cast<uint32_t>(count), delta != 0);
    builder.addAll(values, static_cast<uint32_t>(count));
    return builder.finish(kind, ratio, out, length, scratch);
}

}  // namespace

void Int64BlockBuilder::start(BlockScratch& scratch, uint32_t count, bool delta) {
    m_scratch = &scratch;
    m_histogram = {};
    m_signWords = scratch.signWords(count);
    m_narrow = scratch.values<uint32_t>(0, count);
    m_wide = nullptr;
    m_negatives = 0;
    m_first = 0;
    m_count = count;
    m_added = 0;
    m_delta = delta;
}

void Int64BlockBuilder::add(const int64_t* chunk, uint32_t entries) {
    if (m_delta) {
        addChunk<true>(chunk, entries);
    } else {
        addChunk<false>(chunk, entries);
    }
}

void Int64BlockBuilder::addAll(const int64_t* values, uint32_t count) {
    for (uint32_t first = 0; first < count; first += 64) {
        const uint32_t entries = count - first < 64 ? count - first : 64;
        if (m_delta) {
            addChunk<true>(values + first, entries);
        } else {
            addChunk<false>(values + first, entries);
        }
    }
}

// Each chunk's magnitudes go first into a buffer in the first-level cache, then into the scratch:
// as 32-bit values while every magnitude so far fits in 32 bits (small steps of times and
// volumes: half the bytes written here and read by the packer), else as 64-bit values, the narrow
// ones so far widened once.
template <bool Delta>
inline void Int64BlockBuilder::addChunk(const int64_t* chunk, uint32_t entries) {
    const auto* bits = reinterpret_cast<const uint64_t*>(chunk);
    const uint32_t first = m_added;
    if (first == 0 && entries > 0) {
        m_first = chunk[0];
    }
    uint64_t magnitudes[64];
    uint64_t chunkOr = 0;
    const uint64_t chunkNegatives = chunkMagnitudes<Delta>(bits, first == 0, entries, magnitudes, chunkOr);
    // A set sign bit marks a non-negative value.
    m_signWords[first / 64] = ~chunkNegatives & lowMask<uint64_t>(entries);
    m_negatives |= chunkNegatives;
    m_added += entries;
    if ((chunkOr >> 32) == 0) {
        // Narrowed for the histogram's comparisons; straight into the scratch while it is narrow.
        // The next chunk's lines are asked for now: a caller that builds many blocks a chunk at a
        // time writes as many streams, too many for the hardware prefetcher to follow.
        if (first + 128 <= m_count) {
            for (uint32_t line = 0; line < 64 * sizeof(uint32_t); line += 64) {
                __builtin_prefetch(reinterpret_cast<const char*>(m_narrow + first + 64) + line, 1);
            }
        }
        uint32_t narrowChunk[64];
        uint32_t* to = m_wide == nullptr ? m_narrow + first : narrowChunk;
        masks::narrowLanes(magnitudes, entries, to);
        m_histogram.addChunk(magnitudes, to, entries, chunkOr);
        if (m_wide == nullptr) {
            return;
        }
    } else {
        m_histogram.addChunk(magnitudes, entries, chunkOr);
        if (m_wide == nullptr) {
            m_wide = m_scratch->values<uint64_t>(0, m_count);
            std::copy(m_narrow, m_narrow + first, m_wide);
        }
    }
    std::copy(magnitudes, magnitudes + entries, m_wide + first);
}

int32_t Int64BlockBuilder::finish(BlockKind kind, float ratio, uint8_t* out, int32_t* length,
                                  BlockScratch& packScratch) {
    layout::checkBlockCount(kind, m_count);
    if (m_count == 0) {
        return writeEmptyBlock(kind, out, length);
    }
    Prepared<uint64_t> prepared;
    prepared.histogram = m_histogram;
    prepared.narrow = m_wide == nullptr;
    if (prepared.narrow) {
        prepared.narrowInput = {m_narrow, m_signWords, m_count, packScratch.values<uint32_t>(1, m_count),
                                packScratch.values<uint32_t>(2, m_count)};
    } else {
        prepared.input = {m_wide, m_signWords, m_count, packScratch.values<uint64_t>(1, m_count),
                          packScratch.values<uint64_t>(2, m_count)};
    }
    prepared.anyNegative = m_negatives != 0;
    return writeBlock(kind, prepared, m_first, m_delta, ratio, out, length);
}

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
