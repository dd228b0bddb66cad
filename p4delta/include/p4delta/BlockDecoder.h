#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "p4delta/BlockKind.h"

namespace p4delta {

// Block decoders: the reading side of BlockEncoder.h, as a client reads the blocks. `data` holds
// exactly one block of `size` bytes. Malformed input (truncated or over-long bytes, a header field
// out of range, a flag stream that disagrees with the header's normal count, a trailer that
// disagrees with the header) throws utils::KDError kErrorBadBlock; nothing is read outside
// [data, data + size). Magnitudes and delta sums wrap in the value type.
std::vector<int32_t> decodeInt32Block(const uint8_t* data, size_t size);
std::vector<int64_t> decodeInt64Block(const uint8_t* data, size_t size);
std::vector<int64_t> decodeInt64BlockWide(const uint8_t* data, size_t size);
std::vector<int32_t> decodeInt32DeltaBlock(const uint8_t* data, size_t size);
// The same into `out`, which holds `capacity` values; return the number of values decoded. A
// block of more values than that throws utils::KDError kErrorBadBlock, as a malformed block does;
// either writes nothing.
uint64_t decodeInt32Block(const uint8_t* data, size_t size, int32_t* out, uint64_t capacity);
uint64_t decodeInt64Block(const uint8_t* data, size_t size, int64_t* out, uint64_t capacity);
uint64_t decodeInt64BlockWide(const uint8_t* data, size_t size, int64_t* out, uint64_t capacity);
uint64_t decodeInt32DeltaBlock(const uint8_t* data, size_t size, int32_t* out, uint64_t capacity);

// The decoder of `kind`, its values widened to int64.
std::vector<int64_t> decodeBlock(BlockKind kind, const uint8_t* data, size_t size);

}  // namespace p4delta
