/*
 * Checks the arithmetic beneath the order volumes: division of funds by a price down to whole
 * lots, the tests for zero, unset and negative amounts, and a sum that stops at the int64 limits.
 * The cases share no fixture or state, so they can run in any order.
 */
#include "caccountcalculatormgr/CalcNumbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace kdservice {
namespace calc {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// 100000 over 10.5 is 9523.8, cut to 9523 and then to 9500 for a lot of 100. A quotient beyond
// int64 stops at the limit before the lot is taken off, so kMax ending in 807 becomes 800. NaN on
// either side gives 0.
TEST(CalcNumbers, FundsOverPriceTruncateSaturateAndRoundToTheLot) {
    const struct {
        double funds, price;
        int64_t lot, expected;
    } cases[] = {
        {100000, 10.5, 100, 9500},
        {100000, 10.5, 1, 9523},
        {100000, 10.5, 0, 9523},    // a lot below 1 counts as 1
        {100000, 10.5, -100, 9523},
        {-100000, 10.5, 100, -9500},  // toward zero
        {DBL_MAX, 10, 100, kMax - kMax % 100},
        {INFINITY, 1, 1, kMax},
        {-INFINITY, 1, 1, kMin},
        {9223372036854775808.0, 1, 1, kMax},  // 2^63 itself is beyond int64
        {NAN, 10, 100, 0},
        {100, NAN, 100, 0},
        {100, DBL_MAX, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.funds << " / " << c.price << " lot " << c.lot);
        EXPECT_EQ(c.expected, wholeLots(c.funds, c.price, c.lot));
    }
}

// The tolerance of 1e-5 belongs to zero: -1e-5 is still zero and not below it, -2e-5 is below.
// Only DBL_MAX marks an unset amount; infinity does not.
TEST(CalcNumbers, ZeroUnsetAndBelowZeroHaveATolerance) {
    EXPECT_TRUE(isZero(1e-5));
    EXPECT_TRUE(isZero(-1e-5));
    EXPECT_FALSE(isZero(2e-5));
    EXPECT_TRUE(isUnset(DBL_MAX));
    EXPECT_FALSE(isUnset(INFINITY));
    EXPECT_FALSE(isUnset(1e300));
    EXPECT_TRUE(isBelowZero(-2e-5));
    EXPECT_FALSE(isBelowZero(-1e-5));
    EXPECT_FALSE(isBelowZero(NAN));
}

// kMax - 5 plus 100 would overflow a signed integer, which is undefined in C++, so the sum has to
// stop at the limit. As a requested volume kMax means none was given and answers 0.
TEST(CalcNumbers, SumsSaturateAndAnUnsetRequestAnswersZero) {
    EXPECT_EQ(kMax, saturatingAdd(kMax - 5, 100));
    EXPECT_EQ(kMin, saturatingAdd(kMin + 5, -100));
    EXPECT_EQ(12300, saturatingAdd(9500, 2800));
    EXPECT_EQ(0, requestedOrZero(kMax));
    EXPECT_EQ(300, requestedOrZero(300));
}

}  // namespace
}  // namespace calc
}  // namespace kdservice
