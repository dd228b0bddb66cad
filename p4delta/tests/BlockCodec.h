#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "p4delta/BlockDecoder.h"
#include "p4delta/BlockEncoder.h"
#include "p4delta/BlockKind.h"

// One entry point per direction over all four block kinds, for the tests and the fuzzer. Values
// travel as int64; for the int32 kinds they must fit int32.
namespace p4delta {
namespace testing {

inline const char* kindName(BlockKind kind) {
    switch (kind) {
        case BlockKind::Int32: return "Int32";
        case BlockKind::Int64: return "Int64";
        case BlockKind::Int64Wide: return "Int64Wide";
        case BlockKind::Int32Delta: return "Int32Delta";
    }
    return "?";
}

inline bool holdsInt32(BlockKind kind) {
    return kind == BlockKind::Int32 || kind == BlockKind::Int32Delta;
}

// Encodes into a buffer of exactly blockBound bytes, so that the sanitizer reports any write past
// the bound, and returns the block's bytes in a buffer of their own exact size, so that it also
// reports any read past the block. `delta` is ignored by the int32 delta block.
inline std::vector<uint8_t> encodeAs(BlockKind kind, const std::vector<int64_t>& values,
                                     bool delta, float ratio = 0.2f) {
    const auto count = static_cast<int32_t>(values.size());
    std::vector<uint8_t> out(blockBound(kind, count));
    std::vector<int32_t> narrow(values.begin(), values.end());
    int32_t length = 0;
    int32_t rc = 0;
    const uint8_t d = delta ? 1 : 0;
    switch (kind) {
        case BlockKind::Int32:
            rc = encodeInt32Block(narrow.data(), count, ratio, out.data(), &length, d);
            break;
        case BlockKind::Int64:
            rc = encodeInt64Block(values.data(), count, ratio, out.data(), &length, d);
            break;
        case BlockKind::Int64Wide:
            rc = encodeInt64BlockWide(values.data(), count, ratio, out.data(), &length, d);
            break;
        case BlockKind::Int32Delta:
            rc = encodeInt32DeltaBlock(narrow.data(), count, ratio, out.data(), &length);
            break;
    }
    if (rc != 0 || length <= 0 || static_cast<size_t>(length) > out.size()) {
        throw std::logic_error(std::string("encoding failed: rc ") + std::to_string(rc) +
                               ", length " + std::to_string(length));
    }
    return std::vector<uint8_t>(out.begin(), out.begin() + length);
}

inline std::vector<int64_t> decodeAs(BlockKind kind, const uint8_t* data, size_t size) {
    return decodeBlock(kind, data, size);
}

inline std::vector<int64_t> decodeAs(BlockKind kind, const std::vector<uint8_t>& bytes) {
    return decodeAs(kind, bytes.data(), bytes.size());
}

}  // namespace testing
}  // namespace p4delta
