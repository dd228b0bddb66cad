/*
 * Checks how chooseWidth32 and chooseWidth64 pick a normal bit width, an exception width and the
 * count of values that fit the normal width. One shared table runs through both functions, so they
 * must agree on 32-bit input. Separate tests cover magnitudes above 32 bits, and calls that must
 * leave the outputs untouched.
 */
#include "p4delta/WidthChoice.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace p4delta {
namespace {

struct WidthCase {
    const char* why;
    // Must fit in 32 bits, because the table test narrows them for chooseWidth32.
    std::vector<uint64_t> magnitudes;
    float ratio;
    int32_t normalWidth;
    // Can be nonzero with no exceptions: {5, 7, 6} at ratio 0.2 expects 3 here and all three
    // values normal.
    int32_t exceptionWidth;
    int32_t normalCount;
};

// Cases where both widths agree; the 64-bit choice also covers magnitudes above 32 bits.
const std::vector<WidthCase> kCases = {
    {"all zero: width 1, no exception width", {0, 0, 0, 0}, 0.2f, 1, 0, 4},
    {"widest value fits the exception limit: the exception width stays", {5, 7, 6}, 0.2f, 3, 3, 3},
    {"cheapest width with few enough exceptions", {0, 3, 2, 0}, 0.2f, 1, 2, 2},
    {"1..10 and 200000", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 200000}, 0.2f, 4, 18, 10},
    {"tie between widths 1 and 2 goes to 2", {0, 3, 4}, 0.2f, 2, 3, 2},
    // (1 - 0.2f) * 5 is 3.99999998 in double precision: at most 3 exceptions, so the
    // four wide values cannot all be exceptions although that would cost less.
    {"exception limit truncates", {0, 1u << 20, 1u << 20, 1u << 20, 1u << 20}, 0.2f, 21, 21, 5},
    {"ratio 0: no exceptions, no exception width", {5, 7, 6, 200000}, 0.0f, 18, 0, 4},
    {"ratio up to 1e-5 counts as 0", {5, 7, 6, 200000}, 1e-5f, 18, 0, 4},
    {"ratio 1: no value may be an exception", {1, 1, 1, 200000}, 1.0f, 18, 18, 4},
    {"magnitude 2^31 (most negative int32) is 32 bits wide", {1u << 31, 1}, 0.2f, 1, 32, 1},
};

TEST(ChooseWidth, MatchesCostRule) {
    for (const WidthCase& c : kCases) {
        SCOPED_TRACE(c.why);
        int32_t w1 = -1, w2 = -1, n = -1;
        std::vector<uint32_t> narrow(c.magnitudes.begin(), c.magnitudes.end());
        ASSERT_EQ(chooseWidth32(narrow.data(), static_cast<uint32_t>(narrow.size()), c.ratio, &w1,
                                &w2, &n),
                  0);
        EXPECT_EQ(w1, c.normalWidth);
        EXPECT_EQ(w2, c.exceptionWidth);
        EXPECT_EQ(n, c.normalCount);

        // Reset so that results left by the 32-bit call cannot satisfy the 64-bit checks.
        w1 = w2 = n = -1;
        ASSERT_EQ(chooseWidth64(c.magnitudes.data(), static_cast<uint32_t>(c.magnitudes.size()),
                                c.ratio, &w1, &w2, &n),
                  0);
        EXPECT_EQ(w1, c.normalWidth);
        EXPECT_EQ(w2, c.exceptionWidth);
        EXPECT_EQ(n, c.normalCount);
    }
}

TEST(ChooseWidth, SixtyFourBitMagnitudes) {
    const std::vector<uint64_t> magnitudes = {uint64_t{1} << 63, (uint64_t{1} << 63) - 1, 3, 3, 3};
    int32_t w1 = 0, w2 = 0, n = 0;
    ASSERT_EQ(chooseWidth64(magnitudes.data(), 5, 0.2f, &w1, &w2, &n), 0);
    // Three values at 2 bits plus two exceptions at 64 take 134 bits, against 320 with all five at
    // 64.
    EXPECT_EQ(w1, 2);
    EXPECT_EQ(w2, 64);
    EXPECT_EQ(n, 3);
    // No reset is needed here: each expected output differs from the previous call's.
    ASSERT_EQ(chooseWidth64(magnitudes.data(), 5, 0.0f, &w1, &w2, &n), 0);
    EXPECT_EQ(w1, 64);
    EXPECT_EQ(w2, 0);
    EXPECT_EQ(n, 5);
}

TEST(ChooseWidth, RefusesRatioOutsideUnitRangeAndIgnoresEmptyInput) {
    const uint32_t narrow[] = {5, 7, 6};
    const uint64_t wide[] = {5, 7, 6};
    // NaN needs its own case because it compares false with both bounds, so a plain below-0 or
    // above-1 test would let it through.
    for (const float ratio : {-0.01f, 1.01f, std::numeric_limits<float>::quiet_NaN()}) {
        int32_t w1 = -1, w2 = -1, n = -1;
        EXPECT_EQ(chooseWidth32(narrow, 3, ratio, &w1, &w2, &n), 2);
        EXPECT_EQ(chooseWidth64(wide, 3, ratio, &w1, &w2, &n), 2);
        EXPECT_EQ(w1, -1);
        EXPECT_EQ(w2, -1);
        EXPECT_EQ(n, -1);
    }
    int32_t w1 = -1, w2 = -1, n = -1;
    // A null array counts as empty input even with count 3: the call succeeds and writes no
    // output.
    EXPECT_EQ(chooseWidth32(nullptr, 3, 0.2f, &w1, &w2, &n), 0);
    EXPECT_EQ(chooseWidth64(wide, 0, 0.2f, &w1, &w2, &n), 0);
    EXPECT_EQ(w1, -1);
    EXPECT_EQ(w2, -1);
    EXPECT_EQ(n, -1);
}

}  // namespace
}  // namespace p4delta
