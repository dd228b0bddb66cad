/*
 * Pins the encoder's output byte for byte and checks which arguments it refuses. The exact cases
 * go through encodeAs, at its default ratio of 0.2, and cover the header fields, the flag, normal
 * and exception streams, and the tail of the four block kinds. The refusal tests call the encoders
 * directly with buffers of their own, to see that nothing was written or reported. Two kinds of
 * refusal are told apart: a count out of range throws, a ratio out of range returns 2.
 */
#include "p4delta/BlockEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "BlockCodec.h"
#include "HexBytes.h"
#include "p4delta/BlockError.h"
#include "p4delta/BlockKind.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

using testing::encodeAs;
using testing::fromHex;
using testing::toHex;

// One column and the whole block it must become. The first case packs flags 111, then 5, 7 and 6
// at three bits from the lowest bit up: 7 | 5 << 3 | 7 << 6 | 6 << 9 = 0xDEF, stored as EF 0D.
struct ExactCase {
    const char* why;
    BlockKind kind;
    bool delta;
    std::vector<int64_t> values;
    const char* bytes;
};

// Blocks the client decodes: every byte is fixed.
const std::vector<ExactCase> kExactCases = {
    {"plain int32: flags 111 then 5, 7, 6 at width 3", BlockKind::Int32, false, {5, 7, 6},
     "05 00 00 00 00 00 00 00 33 03 03 00 EF 0D 05 00 00 00 00 00 00 00"},
    {"delta int32: steps 0, 3, -2, 0 need sign bits; width 1 beats width 2", BlockKind::Int32, true,
     {100, 103, 101, 101},
     "64 00 00 00 00 00 00 00 42 01 02 03 CB 2C 64 00 00 00 00 00 00 00"},
    {"int32 delta block: five int32 fields, same streams", BlockKind::Int32Delta, true,
     {100, 103, 101, 101},
     "02 00 00 00 01 00 00 00 02 00 00 00 04 00 00 00 64 00 00 00 CB 2C 00 00 00 00 00 00 00 00"},
    {"int64 block: same layout as the int32 block", BlockKind::Int64, true, {100, 103, 101, 101},
     "64 00 00 00 00 00 00 00 42 01 02 03 CB 2C 64 00 00 00 00 00 00 00"},
    {"wide int64 block: 8-byte first value, 4 counted zero bytes", BlockKind::Int64Wide, true,
     {100, 103, 101, 101},
     "64 00 00 00 00 00 00 00 00 00 00 00 42 01 02 03 CB 2C 00 00 00 00"},
    {"one negative value switches to 2-bit flags and sets the sign flag", BlockKind::Int32, false,
     {-3}, "FD FF FF FF 00 00 00 00 11 02 02 01 0D FD FF FF FF FF FF FF FF"},
    {"one delta-coded value: one flag, one 1-bit zero", BlockKind::Int32, true, {42},
     "2A 00 00 00 00 00 00 00 11 01 00 02 01 2A 00 00 00 00 00 00 00"},
    {"17 zeros: count and n split into 01 00 and a high nibble of 1; 17 flags, 17 zero bits",
     BlockKind::Int32, false, std::vector<int64_t>(17, 0),
     "00 00 00 00 01 00 01 00 11 01 00 00 FF FF 01 00 00 00 00 00 00 00 00 00 00"},
    {"1..10 and 200000: w1 4, w2 18, one exception", BlockKind::Int64, false,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 200000},
     "01 00 00 00 00 00 00 00 BA 04 12 00 FF 0B 19 2A 3B 4C 05 6A 18 01 00 00 00 00 00 00 00"},
    {"equal costs at widths 1 and 2: the larger wins", BlockKind::Int32, false, {0, 3, 4},
     "00 00 00 00 00 00 00 00 32 02 03 00 63 02 00 00 00 00 00 00 00 00"},
    {"int64 block keeps the low 32 bits in the header, all 64 after the streams",
     BlockKind::Int64, true, {1099511627776, 1099511627771, 1099511697776},
     "00 00 00 00 00 00 00 00 32 03 11 03 27 5A 17 11 00 00 00 00 00 01 00 00"},
    {"most negative int64 stored as a negative magnitude of 2^63 at width 64",
     BlockKind::Int64Wide, false,
     {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
     "00 00 00 00 00 00 00 80 00 00 00 00 21 3F 40 01 FC FF FF FF FF FF FF FF 07 00 00 00 00 00 "
     "00 00 04 00 00 00 00"},
    {"delta block: a difference of -2^31 is a 32-bit exception", BlockKind::Int32Delta, true,
     {2147483647, -1, std::numeric_limits<int32_t>::min()},
     "01 00 00 00 01 00 00 00 20 00 00 00 03 00 00 00 FF FF FF 7F 03 00 00 00 C0 FF FF FF 3F 00 "
     "00 00 00 00 00 00 00"},
    {"no values: bare zero header", BlockKind::Int32, true, {}, "00 00 00 00 00 00 00 00 00 00 00 00"},
    {"no values: bare zero header", BlockKind::Int64, false, {}, "00 00 00 00 00 00 00 00 00 00 00 00"},
    {"no values: bare zero header", BlockKind::Int64Wide, true, {},
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"no values: bare zero header", BlockKind::Int32Delta, true, {},
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
};

// In the delta cases with steps 0, 3, -2, 0 an entry has two flag bits, the lower for a normal
// value and the upper for one that is not negative: 3, 2, 0 and 3 make 0xCB. Width 1 costs 2 * 1 +
// 2 * 2 = 6 bits against 8 at width 2, so 3 and 2 become exceptions. The next byte, 2C, holds the
// two normal zeros and then the exceptions 3 and 2.
TEST(BlockEncoder, ProducesExactBytes) {
    for (const ExactCase& c : kExactCases) {
        SCOPED_TRACE(std::string(testing::kindName(c.kind)) + ": " + c.why);
        // Passing the expected text through fromHex and toHex gives both sides the same
        // formatting. The whole block is compared, so a wrong length fails as well.
        EXPECT_EQ(toHex(encodeAs(c.kind, c.values, c.delta)), toHex(fromHex(c.bytes)));
    }
}

// The 20-bit header count would wrap: the client would read a different, short block.
TEST(BlockEncoder, RefusesCountsTheHeaderCannotHold) {
    // One more than the limit of 1048575 = 2^20 - 1, the smallest count that needs a 21st bit.
    const std::vector<int64_t> values(kMaxBlockCount + 1, 1);
    const std::vector<int32_t> narrow(values.begin(), values.end());
    // Far too small for the block on purpose: the count has to be refused before anything is
    // written.
    uint8_t out[32] = {};
    int32_t length = 0;
    // kind is both the trace label and the start of the expected message, so it must match the
    // encoder's own wording.
    const auto expectRefused = [&](const char* kind, auto encode) {
        SCOPED_TRACE(kind);
        try {
            encode();
            ADD_FAILURE() << "no error";
        } catch (const utils::KDError& e) {
            EXPECT_EQ(e.errorID(), kErrorBlockCount);
            EXPECT_EQ(e.errorMsg(), std::string(kind) + " holds 0 to 1048575 values, got 1048576");
        }
        EXPECT_EQ(length, 0);
    };
    const int32_t count = kMaxBlockCount + 1;
    // Calls the encoder itself, because encodeAs asks blockBound first, and that already throws
    // for this count.
    expectRefused("int32 block",
                  [&] { encodeInt32Block(narrow.data(), count, 0.2f, out, &length, 1); });
    expectRefused("int64 block",
                  [&] { encodeInt64Block(values.data(), count, 0.2f, out, &length, 1); });
    expectRefused("wide int64 block",
                  [&] { encodeInt64BlockWide(values.data(), count, 0.2f, out, &length, 1); });
    // The delta block has a full int32 for its count, so here a negative one is tried.
    EXPECT_THROW(encodeInt32DeltaBlock(narrow.data(), -1, 0.2f, out, &length), utils::KDError);
    EXPECT_THROW(blockBound(BlockKind::Int32, count), utils::KDError);
}

// 1048577 values, two past the limit of the other kinds. The column climbs from -500 to 499 and
// falls back, so the steps are 1 but for a -999 at each of the 1048 wraps, and the long block
// carries exceptions as well as normals.
TEST(BlockEncoder, DeltaBlockHoldsMoreThanTwentyBitCounts) {
    std::vector<int64_t> values(kMaxBlockCount + 2);
    for (size_t i = 0; i < values.size(); ++i) {
        // The cast comes before the subtraction, which would otherwise wrap around in size_t for
        // remainders below 500.
        values[i] = static_cast<int64_t>(i % 1000) - 500;
    }
    const auto block = encodeAs(BlockKind::Int32Delta, values, true);
    EXPECT_EQ(testing::decodeAs(BlockKind::Int32Delta, block), values);
}

TEST(BlockEncoder, RatioOutsideUnitRangeWritesNothing) {
    const int32_t values[] = {5, 7, 6};
    const int64_t wide[] = {5, 7, 6};
    // Below the range, above it, and NaN, which a plain test for below 0 or above 1 would let
    // through.
    for (const float ratio : {-0.1f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(ratio);
        // The 0xAA fill and the length of -7 are marks that no encoder should touch. All four
        // calls share them without a reset, so the checks at the end catch a write by any one of
        // them.
        std::vector<uint8_t> out(64, 0xAA);
        int32_t length = -7;
        EXPECT_EQ(encodeInt32Block(values, 3, ratio, out.data(), &length, 0), 2);
        EXPECT_EQ(encodeInt64Block(wide, 3, ratio, out.data(), &length, 0), 2);
        EXPECT_EQ(encodeInt64BlockWide(wide, 3, ratio, out.data(), &length, 1), 2);
        EXPECT_EQ(encodeInt32DeltaBlock(values, 3, ratio, out.data(), &length), 2);
        EXPECT_EQ(length, -7);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0xAA));
    }
}

}  // namespace
}  // namespace p4delta
