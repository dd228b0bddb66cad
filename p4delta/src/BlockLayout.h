#pragma once
#include <cstdint>

#include "p4delta/BlockKind.h"
#include "p4delta/LittleEndian.h"

// Byte layout shared by the encoders and the decoders.
namespace p4delta {
namespace layout {

constexpr uint32_t kHeader32 = 12;      // int32 and int64 blocks
constexpr uint32_t kHeaderWide = 16;    // wide int64 block
constexpr uint32_t kHeaderDelta = 20;   // int32 delta block
constexpr uint32_t kZeroedTail = 8;     // zeroed after the streams so the bit writer may overrun
constexpr uint32_t kWideTrailer = 4;    // of those, the bytes the wide block's length counts

constexpr uint8_t kSignFlagBit = 0x01;
constexpr uint8_t kDeltaFlagBit = 0x02;

// Throws utils::KDError kErrorBlockCount unless 0 <= count <= maxBlockCount(kind).
void checkBlockCount(BlockKind kind, int64_t count);

// Bytes of the three streams, rounded up to whole bytes. 64-bit, so no count can overflow it.
inline uint64_t streamBytes(uint64_t count, uint32_t flagBits, uint32_t normalWidth,
                            uint32_t exceptionWidth, uint64_t normalCount) {
    const uint64_t bits =
        flagBits * count + normalWidth * normalCount + exceptionWidth * (count - normalCount);
    return (bits + 7) / 8;
}

// The 8 bytes of counts, widths and flags common to the int32, int64 and wide int64 headers:
// count >> 4 and n >> 4 as uint16, then (count & 0xF) << 4 | (n & 0xF), w1, w2, flags.
struct CountsAndWidths {
    uint32_t count = 0;
    uint32_t normalCount = 0;
    uint32_t normalWidth = 0;
    uint32_t exceptionWidth = 0;
    uint8_t flags = 0;
};

inline void writeCountsAndWidths(uint8_t* p, const CountsAndWidths& f) {
    storeLittle<uint16_t>(p, static_cast<uint16_t>(f.count >> 4));
    storeLittle<uint16_t>(p + 2, static_cast<uint16_t>(f.normalCount >> 4));
    p[4] = static_cast<uint8_t>((f.count & 0xF) << 4 | (f.normalCount & 0xF));
    p[5] = static_cast<uint8_t>(f.normalWidth);
    p[6] = static_cast<uint8_t>(f.exceptionWidth);
    p[7] = f.flags;
}

inline CountsAndWidths readCountsAndWidths(const uint8_t* p) {
    CountsAndWidths f;
    f.count = uint32_t{loadLittle<uint16_t>(p)} << 4 | p[4] >> 4;
    f.normalCount = uint32_t{loadLittle<uint16_t>(p + 2)} << 4 | (p[4] & 0xF);
    f.normalWidth = p[5];
    f.exceptionWidth = p[6];
    f.flags = p[7];
    return f;
}

}  // namespace layout
}  // namespace p4delta
