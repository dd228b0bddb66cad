/*
 * Holds the size facts of each block kind and derives from them the count limit and the worst-case
 * byte size of a block. A caller narrows a container size with blockCountOf, then passes the
 * result to blockBound to size its output buffer. Both go through checkBlockCount, so a count out
 * of range throws before it is narrowed or multiplied.
 */
#include "p4delta/BlockKind.h"

#include <string>

#include "BlockLayout.h"
#include "p4delta/BlockError.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

struct KindTraits {
    const char* name;
    uint32_t headerSize;
    uint32_t maxBitsPerValue;  // two flag bits plus the full magnitude width
};

KindTraits traitsOf(BlockKind kind) {
    switch (kind) {
        case BlockKind::Int32: return {"int32 block", layout::kHeader32, 2 + 32};
        case BlockKind::Int64: return {"int64 block", layout::kHeader32, 2 + 64};
        case BlockKind::Int64Wide: return {"wide int64 block", layout::kHeaderWide, 2 + 64};
        case BlockKind::Int32Delta: return {"int32 delta block", layout::kHeaderDelta, 2 + 32};
    }
    return {"block", 0, 0};
}

}  // namespace

int32_t maxBlockCount(BlockKind kind) {
    return kind == BlockKind::Int32Delta ? kMaxDeltaBlockCount : kMaxBlockCount;
}

namespace layout {

void checkBlockCount(BlockKind kind, int64_t count) {
    if (count < 0 || count > maxBlockCount(kind)) {
        throw utils::KDError(kErrorBlockCount,
                             std::string(traitsOf(kind).name) + " holds 0 to " +
                                 std::to_string(maxBlockCount(kind)) + " values, got " +
                                 std::to_string(count));
    }
}

}  // namespace layout

int32_t blockCountOf(BlockKind kind, size_t count) {
    // Clamps a size above INT64_MAX so the cast cannot turn it negative; the clamped value is
    // still over the limit and is refused.
    const int64_t wide = count > size_t{INT64_MAX} ? INT64_MAX : static_cast<int64_t>(count);
    layout::checkBlockCount(kind, wide);
    return static_cast<int32_t>(count);
}

size_t blockBound(BlockKind kind, int32_t count) {
    layout::checkBlockCount(kind, count);
    const KindTraits traits = traitsOf(kind);
    // Assumes full width and both flag bits for each value: 3 Int32 values take 3 * 34 = 102 bits,
    // rounded up to 13 bytes, so the bound is 12 + 13 + 8 = 33.
    const uint64_t streamBytes = (uint64_t{traits.maxBitsPerValue} * uint64_t(count) + 7) / 8;
    return traits.headerSize + streamBytes + layout::kZeroedTail;
}

}  // namespace p4delta
