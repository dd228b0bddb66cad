#pragma once
#include <cstddef>
#include <cstdint>

namespace p4delta {

// The four block layouts. All share one bit-stream layout; they differ in value type, header and
// trailer.
enum class BlockKind {
    Int32,       // int32 values, 12-byte header, first value as int64 after the streams
    Int64,       // int64 values, 12-byte header, first value as int64 after the streams
    Int64Wide,   // int64 values, 16-byte header, 4 counted zero bytes after the streams
    Int32Delta,  // int32 values, always delta-coded, 20-byte header, 8 zero bytes after the streams
};

// The int32, int64 and wide int64 headers hold the counts in 20 bits.
constexpr int32_t kMaxBlockCount = 1048575;
// The int32 delta block holds full int32 counts, but its length (an int32) must stay representable
// for every input of that many values.
constexpr int32_t kMaxDeltaBlockCount = 505290263;

// Largest count a block of `kind` accepts.
int32_t maxBlockCount(BlockKind kind);

// `count` as a block count of `kind`; a count above maxBlockCount(kind) throws utils::KDError
// kErrorBlockCount, so that a long column is refused instead of wrapping the header's count.
int32_t blockCountOf(BlockKind kind, size_t count);

// Bytes the caller must provide at `out` to encode `count` values as a block of `kind`: header,
// worst-case streams (flag bits plus every value at full width, the most negative value included)
// and the zeroed area after them. A count outside 0..maxBlockCount(kind) throws utils::KDError
// kErrorBlockCount.
size_t blockBound(BlockKind kind, int32_t count);

}  // namespace p4delta
