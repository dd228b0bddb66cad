/*
 * Encodes integer series into blocks and decodes them again, expecting the same values back for
 * the block kinds and codings in kVariants. The tests differ in the series they feed to
 * expectRoundTrip: many lengths, many bit widths, extreme values and the longest block. Random
 * series come from generators with fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BlockCodec.h"
#include "p4delta/BlockKind.h"

namespace p4delta {
namespace {

using testing::decodeAs;
using testing::encodeAs;

struct Variant {
    BlockKind kind;
    bool delta;
};

// Int32Delta is listed with delta coding alone; the other three kinds are run both ways.
const Variant kVariants[] = {
    {BlockKind::Int32, false},     {BlockKind::Int32, true},     {BlockKind::Int64, false},
    {BlockKind::Int64, true},      {BlockKind::Int64Wide, false}, {BlockKind::Int64Wide, true},
    {BlockKind::Int32Delta, true},
};

std::string describe(const Variant& v) {
    return std::string(testing::kindName(v.kind)) + (v.delta ? " delta" : " plain");
}

uint32_t valueBits(BlockKind kind) { return testing::holdsInt32(kind) ? 32 : 64; }

int64_t minOf(BlockKind kind) {
    return testing::holdsInt32(kind) ? std::numeric_limits<int32_t>::min()
                                     : std::numeric_limits<int64_t>::min();
}

int64_t maxOf(BlockKind kind) {
    return testing::holdsInt32(kind) ? std::numeric_limits<int32_t>::max()
                                     : std::numeric_limits<int64_t>::max();
}

// Signed values of at most `bits` bits of magnitude (full range of the kind at its value width).
std::vector<int64_t> randomValues(BlockKind kind, size_t count, uint32_t bits, std::mt19937_64& rng) {
    // With fewer bits than the kind holds, the lowest random bit is the sign and the bits above it
    // the magnitude. For bits = 3, a raw value of 13 (binary 1101) gives 6 and a set sign bit, so
    // -6, and the range is -7 to 7. At full width the raw bits are taken as they are, which also
    // lets the kind's minimum appear.
    std::vector<int64_t> values(count);
    // Shifting a 64-bit value by 64 is undefined in C++, so that width gets its mask directly.
    const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    for (int64_t& v : values) {
        const uint64_t raw = rng();
        if (bits >= valueBits(kind)) {
            v = testing::holdsInt32(kind) ? static_cast<int32_t>(raw) : static_cast<int64_t>(raw);
        } else {
            const auto magnitude = static_cast<int64_t>((raw >> 1) & mask);
            v = (raw & 1) ? -magnitude : magnitude;
        }
    }
    return values;
}

void expectRoundTrip(const Variant& v, const std::vector<int64_t>& values) {
    // The size must stay within blockBound, since callers size their buffers by it. decodeAs is
    // given the kind but not the delta flag, so a block has to be readable without being told its
    // coding.
    const auto block = encodeAs(v.kind, values, v.delta);
    EXPECT_LE(block.size(), blockBound(v.kind, static_cast<int32_t>(values.size())));
    EXPECT_EQ(decodeAs(v.kind, block), values);
}

// The three widths give small values, medium ones and the full range of the kind; length 0 checks
// the empty block.
TEST(RoundTrip, RandomSignedSeriesOfManyLengths) {
    std::mt19937_64 rng(15);
    // Block lengths around the flag words (64 one-bit or 32 two-bit entries) and the 16-value
    // step of the header's count field, then large ones.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 130; ++n) {
        lengths.push_back(n);
    }
    for (const size_t n : {1000u, 4096u, 4097u, 100000u}) {
        lengths.push_back(n);
    }
    for (const Variant& v : kVariants) {
        for (const size_t n : lengths) {
            for (const uint32_t bits : {3u, 17u, valueBits(v.kind)}) {
                SCOPED_TRACE(describe(v) + ", " + std::to_string(n) + " values of " +
                             std::to_string(bits) + " bits");
                expectRoundTrip(v, randomValues(v.kind, n, bits, rng));
            }
        }
    }
}

// Every normal width from 1 to the value width, with a few exceptions one or more bits wider.
TEST(RoundTrip, EveryWidth) {
    std::mt19937_64 rng(32);
    for (const Variant& v : kVariants) {
        // At 0 bits the mask leaves nothing but zeros, so the two outliers stand in a constant
        // series.
        for (uint32_t bits = 0; bits <= valueBits(v.kind); ++bits) {
            SCOPED_TRACE(describe(v) + ", magnitudes below 2^" + std::to_string(bits));
            std::vector<int64_t> values = randomValues(v.kind, 200, bits, rng);
            // One bit below the value width the magnitudes already reach the maximum, so extreme
            // values would no longer stand out as exceptions.
            if (bits < valueBits(v.kind) - 1) {
                values[7] = maxOf(v.kind);
                values[150] = minOf(v.kind);
            }
            expectRoundTrip(v, values);
        }
    }
}

TEST(RoundTrip, EdgeSeries) {
    for (const Variant& v : kVariants) {
        const int64_t lo = minOf(v.kind), hi = maxOf(v.kind);
        std::vector<int64_t> ramp(300);
        for (size_t i = 0; i < ramp.size(); ++i) {
            ramp[i] = static_cast<int64_t>(i % 7);
        }
        // An exception in the first or last place has no neighbour on one side, and in delta
        // coding the first value has no predecessor to be measured from.
        std::vector<int64_t> outlierFirst = ramp, outlierLast = ramp;
        outlierFirst.front() = 1000000;
        outlierLast.back() = -1000000;
        // The step from the maximum to the minimum wraps to 1 and the step back to -1, so the
        // differences must be taken modulo the value width and undone the same way. Seventy values
        // reach past a flag word of 64 entries.
        std::vector<int64_t> alternating;
        for (int i = 0; i < 70; ++i) {
            alternating.push_back(i % 2 ? lo : hi);
        }
        const std::vector<std::vector<int64_t>> series = {
            {},
            {0},
            {lo},
            {hi},
            {-1},
            std::vector<int64_t>(1000, 7),
            std::vector<int64_t>(1000, -5),
            std::vector<int64_t>(33, lo),
            outlierFirst,
            outlierLast,
            alternating,  // every difference wraps
            {hi, -1, lo, 0, lo, hi},
        };
        for (size_t s = 0; s < series.size(); ++s) {
            SCOPED_TRACE(describe(v) + ", series " + std::to_string(s));
            expectRoundTrip(v, series[s]);
        }
    }
}

// kMaxBlockCount values in one block, with magnitudes up to 2047.
TEST(RoundTrip, LongestHeaderCountedBlocks) {
    std::mt19937_64 rng(20);
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(describe(v));
        expectRoundTrip(v, randomValues(v.kind, kMaxBlockCount, 11, rng));
    }
}

}  // namespace
}  // namespace p4delta
