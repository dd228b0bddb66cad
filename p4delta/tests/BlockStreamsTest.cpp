// The block streams of the encoder against a plain value-by-value writer of the layout, over
// widths and lengths around the 32-value groups of the bulk packer and the 64-entry flag words;
// the encoders' scratch kept across blocks; the decoders' caller-buffer forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BlockCodec.h"
#include "PriceWalk.h"
#include "p4delta/BitWriter.h"
#include "p4delta/BlockDecoder.h"
#include "p4delta/BlockEncoder.h"
#include "p4delta/BlockError.h"
#include "p4delta/BlockScratch.h"
#include "p4delta/WidthChoice.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

using testing::encodeAs;
using testing::holdsInt32;

struct Variant {
    BlockKind kind;
    bool delta;
    uint32_t headerSize;
};

const Variant kVariants[] = {
    {BlockKind::Int32, false, 12},     {BlockKind::Int32, true, 12},     {BlockKind::Int64, false, 12},
    {BlockKind::Int64, true, 12},      {BlockKind::Int64Wide, false, 16}, {BlockKind::Int64Wide, true, 16},
    {BlockKind::Int32Delta, true, 20},
};

// The stored magnitudes and signs of the values, as the layout defines them.
struct Stored {
    std::vector<uint64_t> magnitudes;
    std::vector<bool> negative;
    bool anyNegative = false;
};

Stored storedOf(const Variant& v, const std::vector<int64_t>& values) {
    const uint32_t bits = holdsInt32(v.kind) ? 32 : 64;
    const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    Stored s;
    for (size_t i = 0; i < values.size(); ++i) {
        const uint64_t d = v.delta ? (i == 0 ? 0 : static_cast<uint64_t>(values[i]) - static_cast<uint64_t>(values[i - 1]))
                                   : static_cast<uint64_t>(values[i]);
        const uint64_t word = d & mask;
        const bool negative = (word >> (bits - 1)) & 1;
        s.magnitudes.push_back(negative ? (~word + 1) & mask : word);
        s.negative.push_back(negative);
        s.anyNegative = s.anyNegative || negative;
    }
    return s;
}

// The widths and normal count the width choice gives for the stored magnitudes.
struct Widths {
    int32_t normal = 0;
    int32_t exception = 0;
    int32_t normalCount = 0;
};

Widths widthsOf(const Variant& v, const Stored& s, float ratio) {
    const auto count = static_cast<uint32_t>(s.magnitudes.size());
    Widths w;
    if (holdsInt32(v.kind)) {
        const std::vector<uint32_t> narrow(s.magnitudes.begin(), s.magnitudes.end());
        chooseWidth32(narrow.data(), count, ratio, &w.normal, &w.exception, &w.normalCount);
    } else {
        chooseWidth64(s.magnitudes.data(), count, ratio, &w.normal, &w.exception, &w.normalCount);
    }
    return w;
}

// The three streams written one value at a time with writeBits.
std::vector<uint8_t> referenceStreams(const Variant& v, const Stored& s, float ratio = 0.2f) {
    const auto count = static_cast<uint32_t>(s.magnitudes.size());
    const Widths widths = widthsOf(v, s, ratio);
    const int32_t w1 = widths.normal, w2 = widths.exception, n = widths.normalCount;
    const uint32_t flagBits = v.kind == BlockKind::Int32Delta || s.anyNegative ? 2 : 1;
    const uint64_t bits = uint64_t{flagBits} * count + uint64_t(w1) * n + uint64_t(w2) * (count - n);
    std::vector<uint8_t> streams((bits + 7) / 8 + 8, 0);
    uint64_t normalAt = uint64_t{flagBits} * count;
    uint64_t exceptionAt = normalAt + uint64_t(w1) * n;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t m = s.magnitudes[i];
        const bool normal = w1 >= 64 || m < (uint64_t{1} << w1);
        const uint64_t flag = (flagBits == 2 ? uint64_t{!s.negative[i]} << 1 : 0) | uint64_t{normal};
        writeBits(streams.data(), uint64_t{flagBits} * i, flagBits, flag);
        if (normal) {
            writeBits(streams.data(), normalAt, static_cast<uint32_t>(w1), m);
            normalAt += static_cast<uint32_t>(w1);
        } else {
            writeBits(streams.data(), exceptionAt, static_cast<uint32_t>(w2), m);
            exceptionAt += static_cast<uint32_t>(w2);
        }
    }
    streams.resize((bits + 7) / 8);
    return streams;
}

void appendLittle(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A whole block as the layout defines it: header, the value-by-value streams, then the 8 zeroed
// tail bytes, which the int32 and int64 blocks fill with the first value and the wide block cuts
// to 4.
std::vector<uint8_t> referenceBlock(const Variant& v, const std::vector<int64_t>& values, float ratio) {
    const Stored s = storedOf(v, values);
    const Widths w = widthsOf(v, s, ratio);
    const auto count = static_cast<uint32_t>(values.size());
    const auto first = static_cast<uint64_t>(values[0]);
    std::vector<uint8_t> block;
    if (v.kind == BlockKind::Int32Delta) {
        for (const int32_t field : {w.normalCount, w.normal, w.exception, static_cast<int32_t>(count)}) {
            appendLittle(block, static_cast<uint32_t>(field), 4);
        }
        appendLittle(block, first, 4);
    } else {
        appendLittle(block, first, v.kind == BlockKind::Int64Wide ? 8 : 4);
        const auto n = static_cast<uint32_t>(w.normalCount);
        appendLittle(block, count >> 4, 2);
        appendLittle(block, n >> 4, 2);
        block.push_back(static_cast<uint8_t>((count & 0xF) << 4 | (n & 0xF)));
        block.push_back(static_cast<uint8_t>(w.normal));
        block.push_back(static_cast<uint8_t>(w.exception));
        block.push_back(static_cast<uint8_t>((v.delta ? 2 : 0) | (s.anyNegative ? 1 : 0)));
    }
    const std::vector<uint8_t> streams = referenceStreams(v, s, ratio);
    block.insert(block.end(), streams.begin(), streams.end());
    switch (v.kind) {
        case BlockKind::Int32:
        case BlockKind::Int64: appendLittle(block, first, 8); break;
        case BlockKind::Int64Wide: appendLittle(block, 0, 4); break;
        case BlockKind::Int32Delta: appendLittle(block, 0, 8); break;
    }
    return block;
}

// Magnitudes of at most `bits` bits, signed at random, with a wide outlier every `period` values
// (every 37: in every 64-value chunk; every 150: chunks with and without one take turns).
std::vector<int64_t> sampleValues(const Variant& v, size_t count, uint32_t bits, std::mt19937_64& rng,
                                  size_t period = 37) {
    const uint32_t valueBits = holdsInt32(v.kind) ? 32 : 64;
    std::vector<int64_t> values(count);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t raw = rng();
        const uint32_t width = i % period == 5 ? valueBits - 1 : bits;
        const auto magnitude = static_cast<int64_t>((raw >> 1) & ((uint64_t{1} << width) - 1));
        values[i] = (raw & 1) ? -magnitude : magnitude;
    }
    return values;
}

TEST(BlockStreams, MatchValueByValueWriter) {
    std::mt19937_64 rng(77);
    for (const Variant& v : kVariants) {
        const uint32_t valueBits = holdsInt32(v.kind) ? 32 : 64;
        for (const size_t count : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 96u, 97u, 200u, 1000u}) {
            for (uint32_t bits = 1; bits < valueBits; bits += 3) {
                for (const size_t period : {37u, 150u}) {
                    SCOPED_TRACE(std::string(testing::kindName(v.kind)) + (v.delta ? " delta, " : " plain, ") +
                                 std::to_string(count) + " values of " + std::to_string(bits) + " bits, an outlier in " +
                                 std::to_string(period));
                    const std::vector<int64_t> values = sampleValues(v, count, bits, rng, period);
                    const std::vector<uint8_t> block = encodeAs(v.kind, values, v.delta);
                    const std::vector<uint8_t> expected = referenceStreams(v, storedOf(v, values));
                    ASSERT_GE(block.size(), v.headerSize + expected.size());
                    EXPECT_EQ(std::vector<uint8_t>(block.begin() + v.headerSize,
                                                   block.begin() + v.headerSize + expected.size()),
                              expected);
                }
            }
        }
    }
}

// A column of one value throughout (unset fields, constant prices): the whole block, byte for
// byte, over lengths around the flag words, at the width choice's ratios, for values whose
// magnitude takes 1 bit, 31-32 bits or all 64.
TEST(BlockStreams, ConstantColumnsAreWholeBlocksOfTheLayout) {
    const int64_t kValues[] = {0,         1,          -1,         5,         -6,        INT32_MAX,
                               INT32_MIN, int64_t{1} << 40, -(int64_t{1} << 40), INT64_MAX, INT64_MIN};
    for (const Variant& v : kVariants) {
        for (const size_t count : {1u, 2u, 63u, 64u, 65u, 129u, 4800u, 65535u}) {
            for (const int64_t value : kValues) {
                if (holdsInt32(v.kind) && (value < INT32_MIN || value > INT32_MAX)) {
                    continue;
                }
                for (const float ratio : {0.2f, 0.0f, 1.0f}) {
                    if (ratio != 0.2f && count > 4800) {
                        continue;
                    }
                    SCOPED_TRACE(std::string(testing::kindName(v.kind)) + (v.delta ? " delta, " : " plain, ") +
                                 std::to_string(count) + " times " + std::to_string(value) + ", ratio " +
                                 std::to_string(ratio));
                    const std::vector<int64_t> values(count, value);
                    const std::vector<uint8_t> block = encodeAs(v.kind, values, v.delta, ratio);
                    EXPECT_EQ(block, referenceBlock(v, values, ratio));
                    EXPECT_EQ(decodeBlock(v.kind, block.data(), block.size()), values);
                }
            }
        }
    }
}

// A column of one value but for one entry, at every lane and chunk edge, differing from the rest in
// its lowest or its highest bit only: no constant block, and it decodes as it was.
TEST(BlockStreams, OneDifferingEntryMakesNoConstantColumn) {
    for (const Variant& v : kVariants) {
        const int64_t high = holdsInt32(v.kind) ? int64_t{1} << 30 : int64_t{1} << 62;
        for (const size_t count : {2u, 9u, 17u, 64u, 65u, 130u, 4800u}) {
            for (const size_t at : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{15}, size_t{16}, size_t{63},
                                    size_t{64}, size_t{65}, count - 1}) {
                if (at >= count) {
                    continue;
                }
                for (const int64_t difference : {int64_t{1}, high}) {
                    SCOPED_TRACE(std::string(testing::kindName(v.kind)) + (v.delta ? " delta, " : " plain, ") +
                                 std::to_string(count) + " values, entry " + std::to_string(at) + " differs by " +
                                 std::to_string(difference));
                    std::vector<int64_t> values(count, 5);
                    values[at] ^= difference;
                    const std::vector<uint8_t> block = encodeAs(v.kind, values, v.delta);
                    ASSERT_EQ(decodeBlock(v.kind, block.data(), block.size()), values);
                }
            }
        }
    }
}

TEST(BlockStreams, Int64MagnitudesPastThirtyTwoBitsFromAnyChunkOn) {
    std::mt19937_64 rng(82);
    for (const Variant& v : kVariants) {
        if (holdsInt32(v.kind)) {
            continue;
        }
        // The first magnitude of 33 bits or more in the first, a middle or the last chunk, at a
        // chunk's edges, or nowhere; more such magnitudes follow in some cases.
        for (const size_t wideAt : {0u, 1u, 63u, 64u, 130u, 700u, 999u, 5000u}) {
            for (const uint32_t wideBits : {33u, 40u, 62u}) {
                for (const size_t period : {size_t{0}, size_t{97}}) {
                    SCOPED_TRACE(std::string(testing::kindName(v.kind)) + (v.delta ? " delta, " : " plain, ") +
                                 "a magnitude of " + std::to_string(wideBits) + " bits at " + std::to_string(wideAt) +
                                 (period ? ", and every 97 values after" : ""));
                    std::vector<int64_t> values(1000);
                    for (int64_t& value : values) {
                        const uint64_t raw = rng();
                        value = (raw & 1 ? -1 : 1) * static_cast<int64_t>(raw >> 44);
                    }
                    for (size_t i = wideAt; i < values.size(); i += period ? period : values.size()) {
                        values[i] = static_cast<int64_t>((rng() >> (64 - wideBits)) | uint64_t{1} << (wideBits - 1));
                    }
                    const std::vector<uint8_t> block = encodeAs(v.kind, values, v.delta);
                    const std::vector<uint8_t> expected = referenceStreams(v, storedOf(v, values));
                    ASSERT_GE(block.size(), v.headerSize + expected.size());
                    EXPECT_EQ(std::vector<uint8_t>(block.begin() + v.headerSize,
                                                   block.begin() + v.headerSize + expected.size()),
                              expected);
                    EXPECT_EQ(decodeBlock(v.kind, block.data(), block.size()), values);
                }
            }
        }
    }
}

// Small magnitudes with wide outliers at the given share, all signs or none negative.
std::vector<int64_t> valuesWithOutliers(const Variant& v, size_t count, double share, bool signs, std::mt19937_64& rng) {
    const uint32_t outlierBits = holdsInt32(v.kind) ? 30 : 62;
    std::bernoulli_distribution outlier(share);
    std::vector<int64_t> values(count);
    int64_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t raw = rng();
        const uint32_t bits = outlier(rng) ? outlierBits : 1 + static_cast<uint32_t>(raw % 3);
        const auto magnitude = static_cast<int64_t>((raw >> 8) & ((uint64_t{1} << bits) - 1));
        const int64_t step = signs && (raw & 0x10) ? -magnitude : magnitude;
        // A delta block stores the steps; keep the values themselves inside the value width.
        values[i] = v.delta && std::abs(previous + step) < (int64_t{1} << outlierBits) ? previous + step : step;
        previous = values[i];
    }
    return values;
}

TEST(BlockStreams, DecodersPlaceEveryValueAtEveryExceptionShare) {
    std::mt19937_64 rng(80);
    for (const Variant& v : kVariants) {
        // Around the groups of four and sixteen, the flag words and the decoder's window of 2048 normals.
        for (const size_t count : {1u, 3u, 4u, 5u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 36u, 48u, 63u, 64u, 65u, 127u,
                                   128u, 130u, 257u, 1000u, 5001u}) {
            for (const double share : {0.0, 0.02, 0.1, 0.19, 0.5, 1.0}) {
                for (const bool signs : {false, true}) {
                    SCOPED_TRACE(std::string(testing::kindName(v.kind)) + (v.delta ? " delta, " : " plain, ") +
                                 std::to_string(count) + " values, outlier share " + std::to_string(share) +
                                 (signs ? ", signed" : ", not negative"));
                    const std::vector<int64_t> values = valuesWithOutliers(v, count, share, signs, rng);
                    const std::vector<uint8_t> block = encodeAs(v.kind, values, v.delta);
                    ASSERT_EQ(decodeBlock(v.kind, block.data(), block.size()), values);
                }
            }
        }
    }
}

TEST(BlockStreams, PriceWalksDecodeAcrossTheWindowsRefills) {
    std::mt19937_64 rng(82);
    for (const Variant& v : kVariants) {
        if (!v.delta) {
            continue;
        }
        std::vector<size_t> counts = {17, 3 * 2048 + 35, 100000};
        // Every count from just below the window's size to a few flag words past it: the window is
        // refilled at every point of the last whole word and of the values after it.
        for (size_t count = 2000; count <= 2300; ++count) {
            counts.push_back(count);
        }
        for (const size_t count : counts) {
            SCOPED_TRACE(std::string(testing::kindName(v.kind)) + ", " + std::to_string(count) + " values");
            const std::vector<int64_t> values = testing::priceWalk<int64_t>(count, rng);
            const std::vector<uint8_t> block = encodeAs(v.kind, values, v.delta);
            ASSERT_EQ(decodeBlock(v.kind, block.data(), block.size()), values);
        }
    }
}

// Values of exactly `width` bits (steps of that width for a delta block), none negative, so that
// every entry is normal at that width; with `outlierAt` < count one value (step) 8 bits wider.
std::vector<int64_t> runOfWidth(const Variant& v, size_t count, uint32_t width, size_t outlierAt,
                                std::mt19937_64& rng) {
    std::vector<int64_t> values(count);
    int64_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t bits = i == outlierAt ? width + 8 : width;
        const auto magnitude = static_cast<int64_t>((rng() & ((uint64_t{1} << (bits - 1)) - 1)) | uint64_t{1} << (bits - 1));
        values[i] = v.delta ? previous + magnitude : magnitude;
        previous = values[i];
    }
    return values;
}

TEST(BlockStreams, LongRunsOfNormalsDecodeAtEveryWidth) {
    std::mt19937_64 rng(81);
    for (const Variant& v : kVariants) {
        const uint32_t valueBits = holdsInt32(v.kind) ? 32 : 64;
        // A delta block's values stay inside the value width over the whole run.
        const uint32_t widest = v.delta ? valueBits - 14 : valueBits - 1;
        for (uint32_t width = 1; width <= widest; ++width) {
            // Past the decoder's window of 2048 normals, with no exception, or with one that
            // leaves the window holding part of a flag word.
            for (const size_t outlierAt : {size_t{1} << 20, size_t{2090}}) {
                for (const size_t count : {2048u + 128u, 4096u + 3 * 64u + 37u}) {
                    if (outlierAt < count && width + 8 > widest) {
                        continue;
                    }
                    SCOPED_TRACE(std::string(testing::kindName(v.kind)) + (v.delta ? " delta, " : " plain, ") +
                                 std::to_string(count) + " values of " + std::to_string(width) + " bits" +
                                 (outlierAt < count ? ", one outlier" : ""));
                    const std::vector<int64_t> values = runOfWidth(v, count, width, outlierAt, rng);
                    const std::vector<uint8_t> block = encodeAs(v.kind, values, v.delta);
                    ASSERT_EQ(decodeBlock(v.kind, block.data(), block.size()), values);
                }
            }
        }
    }
}

TEST(BlockStreams, ScratchKeptAcrossBlocksChangesNoByte) {
    std::mt19937_64 rng(78);
    BlockScratch kept;
    const Variant wide{BlockKind::Int32, true, 12};
    for (const size_t count : {5000u, 40u, 3000u, 1u, 64u}) {
        const std::vector<int64_t> values64 = sampleValues(wide, count, count % 2 ? 9 : 3, rng);
        const std::vector<int32_t> values(values64.begin(), values64.end());
        const auto n = static_cast<int32_t>(count);
        std::vector<uint8_t> reused(blockBound(BlockKind::Int32, n));
        std::vector<uint8_t> fresh(reused.size());
        int32_t reusedLength = 0, freshLength = 0;
        BlockScratch own;
        ASSERT_EQ(encodeInt32Block(values.data(), n, 0.2f, reused.data(), &reusedLength, 1, kept), 0);
        ASSERT_EQ(encodeInt32Block(values.data(), n, 0.2f, fresh.data(), &freshLength, 1, own), 0);
        ASSERT_EQ(reusedLength, freshLength) << count;
        reused.resize(static_cast<size_t>(reusedLength));
        fresh.resize(static_cast<size_t>(freshLength));
        EXPECT_EQ(reused, fresh) << count;
    }
}

TEST(BlockStreams, DecodersFillTheCallersBuffer) {
    std::mt19937_64 rng(79);
    const Variant v{BlockKind::Int64, true, 12};
    const std::vector<int64_t> values = sampleValues(v, 300, 11, rng);
    const std::vector<uint8_t> block = encodeAs(v.kind, values, v.delta);

    std::vector<int64_t> exact(300, -7);
    EXPECT_EQ(decodeInt64Block(block.data(), block.size(), exact.data(), exact.size()), 300u);
    EXPECT_EQ(exact, values);

    std::vector<int64_t> small(299, -7);
    try {
        decodeInt64Block(block.data(), block.size(), small.data(), small.size());
        ADD_FAILURE() << "a buffer of 299 values took a block of 300";
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorID(), kErrorBadBlock);
        EXPECT_EQ(e.errorMsg(), "the block holds 300 values, the buffer 299");
    }
    EXPECT_EQ(small, std::vector<int64_t>(299, -7));

    // A flag stream that disagrees with the header is refused before any value is placed.
    std::vector<uint8_t> damaged = block;
    damaged[12] ^= 0x01;
    std::vector<int64_t> untouched(300, -7);
    EXPECT_THROW(decodeInt64Block(damaged.data(), damaged.size(), untouched.data(), untouched.size()),
                 utils::KDError);
    EXPECT_EQ(untouched, std::vector<int64_t>(300, -7));
}

}  // namespace
}  // namespace p4delta
