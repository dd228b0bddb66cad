/*
 * Checks writeBits against fixed bytes: single writes into a zeroed buffer at offsets on and
 * across byte and 64-bit word boundaries, then consecutive writes that share bytes. Results are
 * compared as hex text, so a failure shows the bytes.
 */
#include "p4delta/BitWriter.h"

#include <gtest/gtest.h>

#include <vector>

#include "HexBytes.h"

namespace p4delta {
namespace {

using testing::fromHex;
using testing::toHex;

struct WriteCase {
    const char* why;
    uint64_t bitOffset;
    uint32_t bitCount;
    uint64_t value;
    const char* firstTenBytes;
};

TEST(WriteBits, PlacesValuesLeastSignificantBitFirst) {
    const WriteCase cases[] = {
        {"aligned", 0, 3, 5, "05 00 00 00 00 00 00 00 00 00"},
        {"inside a byte", 3, 3, 7, "38 00 00 00 00 00 00 00 00 00"},
        {"across a byte boundary", 6, 5, 0x1F, "C0 07 00 00 00 00 00 00 00 00"},
        {"across the 64-bit boundary of the first word, one word written", 60, 8, 0xFF,
         "00 00 00 00 00 00 00 F0 0F 00"},
        {"64 bits at an odd offset spill into the next word", 5, 64, ~uint64_t{0},
         "E0 FF FF FF FF FF FF FF 1F 00"},
        {"64 bits aligned", 8, 64, 0x0102030405060708ull, "00 08 07 06 05 04 03 02 01 00"},
        {"zero width writes nothing", 9, 0, 0, "00 00 00 00 00 00 00 00 00 00"},
    };
    // Five one-bits at offset 6 are 0x1F << 6 = 0x7C0, stored low byte first as C0 07.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bits(24, 0);
        writeBits(bits.data(), c.bitOffset, c.bitCount, c.value);
        bits.resize(10);
        EXPECT_EQ(toHex(bits), toHex(fromHex(c.firstTenBytes)));
    }
}

// The fields add up to 0x9 | 0x55 << 4 | 0x3 << 11 = 0x1D59. Both bytes are shared between
// neighbouring fields, so a write that overwrote instead of OR-ing would lose earlier bits.
TEST(WriteBits, OrsIntoBitsAlreadyWritten) {
    std::vector<uint8_t> bits(16, 0);
    writeBits(bits.data(), 0, 4, 0x9);
    writeBits(bits.data(), 4, 7, 0x55);
    writeBits(bits.data(), 11, 2, 0x3);
    bits.resize(2);
    EXPECT_EQ(toHex(bits), "59 1D");
}

}  // namespace
}  // namespace p4delta
