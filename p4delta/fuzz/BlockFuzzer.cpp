// Fuzz target for the block codec. The first input byte picks the work:
//   bits 0-1  block kind (int32, int64, wide int64, int32 delta)
//   bit 2     0: decode the remaining bytes as a block (must refuse or decode, never crash)
//             1: read the remaining bytes as values, encode, decode, and require the same values
//   bit 3     delta coding (round trip)
//   bits 4-5  bytes per value, 1, 2, 4 or 8, sign-extended (round trip; at most the value width)
//   bits 6-7  exception ratio 0.2, 0, 1 or 0.5 (round trip)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BlockCodec.h"
#include "utils/KDError.h"

namespace {

using p4delta::BlockKind;

int64_t readSigned(const uint8_t* p, size_t bytes) {
    uint64_t raw = 0;
    std::memcpy(&raw, p, bytes);  // host order is fine: any bytes are valid input
    const unsigned shift = static_cast<unsigned>(64 - 8 * bytes);
    return static_cast<int64_t>(raw << shift) >> shift;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const BlockKind kKinds[] = {BlockKind::Int32, BlockKind::Int64, BlockKind::Int64Wide,
                                       BlockKind::Int32Delta};
    const uint8_t control = data[0];
    const BlockKind kind = kKinds[control & 3];
    ++data;
    --size;

    if ((control & 4) == 0) {
        try {
            p4delta::testing::decodeAs(kind, data, size);
        } catch (const utils::KDError&) {
        }
        return 0;
    }

    static const float kRatios[] = {0.2f, 0.0f, 1.0f, 0.5f};
    const bool delta = (control & 8) != 0;
    size_t bytesPerValue = size_t{1} << ((control >> 4) & 3);
    if (p4delta::testing::holdsInt32(kind) && bytesPerValue > 4) {
        bytesPerValue = 4;
    }
    std::vector<int64_t> values(size / bytesPerValue);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = readSigned(data + i * bytesPerValue, bytesPerValue);
    }
    const auto block = p4delta::testing::encodeAs(kind, values, delta, kRatios[control >> 6]);
    if (p4delta::testing::decodeAs(kind, block) != values) {
        std::abort();
    }
    return 0;
}
