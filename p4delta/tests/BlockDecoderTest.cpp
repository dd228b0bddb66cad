/*
 * Checks that the block decoder refuses malformed input with the bad-block error, and that what it
 * accepts has the right number of values. Blocks of every kind are made by the real encoder from
 * one sample column, then cut, extended or altered before decoding. The refusal helper turns the
 * expected exception into a value, so that a test can compare both its ID and its message. The
 * expected messages quote numbers that follow from the sample column, so a change to that column
 * changes them too.
 */
#include "p4delta/BlockDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BlockCodec.h"
#include "p4delta/BlockError.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

using testing::decodeAs;
using testing::encodeAs;

const BlockKind kKinds[] = {BlockKind::Int32, BlockKind::Int64, BlockKind::Int64Wide,
                            BlockKind::Int32Delta};

// Signed steps with a few outliers: sign bits, normals and exceptions all present.
std::vector<int64_t> sampleValues() {
    // An outlier is raised by 500000 without moving v, so in a delta block it makes two large
    // steps, one up and one down. The outliers at i = 4, 27, 50 and 73 give 8 exceptions, which
    // leaves the 82 normal values of 90 that the messages below quote.
    std::vector<int64_t> values;
    int64_t v = 1000;
    for (int i = 0; i < 90; ++i) {
        v += (i * 7919) % 11 - 5;
        values.push_back(i % 23 == 4 ? v + 500000 : v);
    }
    return values;
}

// The error of decoding `bytes`, or a failure when decoding succeeds.
utils::KDError refusal(BlockKind kind, const std::vector<uint8_t>& bytes) {
    try {
        decodeAs(kind, bytes);
    } catch (const utils::KDError& e) {
        return e;
    }
    // ADD_FAILURE records the failure and goes on, since a function that returns a value cannot
    // use the fatal assertions. The caller then compares an empty error.
    ADD_FAILURE() << "decoded without error";
    return {};
}

TEST(BlockDecoder, RefusesEveryTruncationAndTrailingBytes) {
    for (const BlockKind kind : kKinds) {
        SCOPED_TRACE(testing::kindName(kind));
        const auto block = encodeAs(kind, sampleValues(), true);
        // Starts at 0 and stops one byte short of the block, so cuts inside the header, the
        // streams and the tail are all tried.
        for (size_t size = 0; size < block.size(); ++size) {
            // A copy of exactly `size` bytes, so that the sanitizer sees any read past it.
            const std::vector<uint8_t> cut(block.begin(), block.begin() + size);
            const utils::KDError e = refusal(kind, cut);
            EXPECT_EQ(e.errorID(), kErrorBadBlock) << size;
            // rfind with position 0 matches only at the start, so this checks the prefix and
            // leaves the rest of the message open.
            EXPECT_EQ(e.errorMsg().rfind("truncated block: " + std::to_string(size) + " bytes", 0),
                      0u)
                << e.errorMsg();
        }
        // One extra zero byte must be refused although the block before it is complete, and the
        // message has to name both sizes.
        std::vector<uint8_t> longer = block;
        longer.push_back(0);
        EXPECT_EQ(refusal(kind, longer).errorMsg(),
                  "over-long block: " + std::to_string(longer.size()) +
                      " bytes, its header describes " + std::to_string(block.size()));
    }
}

// One way to spoil a valid block: apply edits the encoded bytes in place, and message is the full
// text the decoder must answer with.
struct Damage {
    const char* why;
    BlockKind kind;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* message;
};

// In the wide block byte 12 holds the low four bits of the count (high nibble) and of the normal
// count (low nibble). Count 90 is 5 * 16 + 10 and stays as it is with 0xA, while the normal count
// turns from 5 * 16 + 2 into 5 * 16 + 15 = 95. The reserved-bit case reports 7 because the sample
// already sets the delta flag 2 and the sign flag 1.
TEST(BlockDecoder, RefusesInconsistentHeaders) {
    // Headers of the sample block: the int32 and int64 blocks keep the counts and widths at
    // bytes 4..11, the wide block at 8..15; the delta block has five int32 fields.
    const std::vector<Damage> damages = {
        {"reserved flag bit", BlockKind::Int32, [](auto& b) { b[11] |= 0x04; },
         "malformed block: reserved flag bits set in 7"},
        {"normal width 0", BlockKind::Int64, [](auto& b) { b[9] = 0; },
         "malformed block: normal width 0 outside 1..64"},
        {"normal width above the value width", BlockKind::Int32, [](auto& b) { b[9] = 33; },
         "malformed block: normal width 33 outside 1..32"},
        {"exception width above the value width", BlockKind::Int64Wide, [](auto& b) { b[14] = 65; },
         "malformed block: exception width 65 outside 0..64"},
        {"normal count above the count", BlockKind::Int64Wide, [](auto& b) { b[12] = 0xAF; },
         "malformed block: normal count 95 exceeds the count 90"},
        {"negative count", BlockKind::Int32Delta, [](auto& b) { b[15] = 0x80; },
         "malformed block: negative header field"},
        {"a normal marked as exception", BlockKind::Int32Delta, [](auto& b) { b[20] ^= 0x01; },
         "malformed block: the flags mark 81 normal values, the header says 82"},
        {"a normal marked as exception", BlockKind::Int32, [](auto& b) { b[12] ^= 0x01; },
         "malformed block: the flags mark 81 normal values, the header says 82"},
        {"first value after the streams differs", BlockKind::Int32,
         [](auto& b) { b[b.size() - 1] = 1; },
         "malformed block: the first value after the streams disagrees with the header"},
        {"header's low 32 bits of the first value differ", BlockKind::Int64, [](auto& b) { b[0] ^= 1; },
         "malformed block: the first value after the streams disagrees with the header"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(std::string(testing::kindName(d.kind)) + ": " + d.why);
        // Encoded anew for each case, so that no damage carries over to the next.
        auto block = encodeAs(d.kind, sampleValues(), true);
        d.apply(block);
        const utils::KDError e = refusal(d.kind, block);
        EXPECT_EQ(e.errorID(), kErrorBadBlock);
        EXPECT_EQ(e.errorMsg(), d.message);
    }
}

// Any damaged byte either decodes to some values or is refused; nothing is read out of bounds.
TEST(BlockDecoder, SurvivesEveryDamagedByte) {
    for (const BlockKind kind : kKinds) {
        SCOPED_TRACE(testing::kindName(kind));
        const auto block = encodeAs(kind, sampleValues(), false);
        for (size_t at = 0; at < block.size(); ++at) {
            // Flips the lowest bit, the highest bit or the whole byte; no mask is zero, so the
            // copy always differs from the block.
            for (const uint8_t mask : {0x01, 0x80, 0xFF}) {
                auto damaged = block;
                damaged[at] ^= mask;
                try {
                    // Damage that goes unnoticed may change values, but never how many there are.
                    // Any exception other than KDError escapes and fails the test.
                    EXPECT_EQ(decodeAs(kind, damaged).size(), sampleValues().size());
                } catch (const utils::KDError& e) {
                    EXPECT_EQ(e.errorID(), kErrorBadBlock);
                }
            }
        }
    }
}

TEST(BlockDecoder, EmptyBlockIsTheBareHeader) {
    for (const BlockKind kind : kKinds) {
        SCOPED_TRACE(testing::kindName(kind));
        EXPECT_TRUE(decodeAs(kind, encodeAs(kind, {}, true)).empty());
    }
}

}  // namespace
}  // namespace p4delta
