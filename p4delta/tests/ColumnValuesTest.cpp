// The column values converted several at a time give what each converted alone gives: the
// division, the rounding half away from zero and the saturation at the int64 bounds.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ColumnValues.h"

namespace p4delta {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTwo63 = 9223372036854775808.0;

// Halves on both sides of zero, prices that are not exact in binary, the int64 bounds and what
// lies past them, infinities, NaN and the unset price; an odd count, so that the last value goes
// alone and in-range values share a step with saturating ones.
const double kValues[] = {
    0.0,    -0.0,   0.5,     -0.5,     1.5,     -1.5,   2.5,   -2.5,  12.345, -12.345, 0.29,
    -0.29,  1e-320, -1e-320, 1e300,    -1e300,  kInf,   -kInf, NAN,   DBL_MAX, -DBL_MAX,
    kTwo63, -kTwo63, std::nextafter(kTwo63, 0.0), std::nextafter(-kTwo63, 0.0),
    92233720368547.75, -92233720368547.75, 4503599627370495.5, -4503599627370495.5,
};

TEST(ColumnValues, ManyAtOnceMatchEachAlone) {
    for (const double divisor : {1.0, 0.01, 0.001, 0.005, 3.0, 1e-4, -0.01}) {
        int64_t together[std::size(kValues)];
        unitsOf64(kValues, divisor, together);
        for (size_t i = 0; i < std::size(kValues); ++i) {
            EXPECT_EQ(together[i], unitsOf64(kValues[i], divisor)) << kValues[i] << " / " << divisor;
        }
    }
}

// Prices at half a tick and their neighbours an ulp or two away, where a quotient taken by the
// reciprocal could round to the other unit, and whole ticks, for several ticks and magnitudes.
TEST(ColumnValues, ManyAtOnceMatchEachAloneAtHalfUnits) {
    constexpr size_t kCount = 1000;
    std::mt19937_64 rng(11);
    for (const double tick : {0.01, 0.001, 0.0001, 0.005, 0.2, 0.05, 2.5, 1.0 / 3}) {
        for (const double scale : {1.0, 1e3, 1e6, 1e9, 1e13}) {
            std::uniform_int_distribution<int64_t> units(-static_cast<int64_t>(scale), static_cast<int64_t>(scale));
            double values[kCount];
            for (size_t i = 0; i < kCount; ++i) {
                const double unit = static_cast<double>(units(rng));
                const double x = i % 5 == 4 ? unit * tick : (unit + 0.5) * tick;
                const int ulps = static_cast<int>(i % 5) - 2;
                values[i] = x;
                for (int k = 0; k < std::abs(ulps); ++k) {
                    values[i] = std::nextafter(values[i], ulps < 0 ? -kInf : kInf);
                }
            }
            int64_t together[kCount];
            unitsOf64(values, tick, together);
            for (size_t i = 0; i < kCount; ++i) {
                ASSERT_EQ(together[i], unitsOf64(values[i], tick)) << values[i] << " / " << tick;
            }
        }
    }
}

// A column of doubles converted in place, over lengths around the vector and piece sizes: the
// special values above between half units and whole ticks.
TEST(ColumnValues, AColumnInPlaceMatchesEachAlone) {
    constexpr size_t kSpecials = sizeof(kValues) / sizeof(kValues[0]);
    for (const double tick : {0.01, 0.005, 1.0 / 3, 1e-310}) {
        for (const size_t count : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{16}, size_t{17}, size_t{1001}}) {
            std::vector<double> values(count);
            for (size_t i = 0; i < count; ++i) {
                values[i] = i % 3 == 0 ? kValues[(i / 3) % kSpecials] : (static_cast<double>(i) + 0.5 * (i % 2)) * tick;
            }
            std::vector<int64_t> slots(count);
            for (size_t i = 0; i < count; ++i) slots[i] = bitsOf(values[i]);
            unitsInPlace(slots.data(), count, tick);
            for (size_t i = 0; i < count; ++i) {
                ASSERT_EQ(slots[i], unitsOf64(values[i], tick)) << values[i] << " / " << tick << " at " << i;
            }
        }
    }
}

TEST(ColumnValues, RoundHalfAwayAndSaturate) {
    struct Case {
        double value;
        int64_t units;
    };
    const Case cases[] = {
        {2.5, 3}, {-2.5, -3}, {NAN, 0},
        // x + 0.5 rounds to 1 before the floor: the encoders' rounding has always given 1 here.
        {0.49999999999999994, 1}, {-0.49999999999999994, -1},
        {kInf, std::numeric_limits<int64_t>::max()}, {-kInf, std::numeric_limits<int64_t>::min()},
        {kTwo63, std::numeric_limits<int64_t>::max()}, {-kTwo63, std::numeric_limits<int64_t>::min()},
    };
    double values[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) values[i] = cases[i].value;
    int64_t units[std::size(cases)];
    unitsOf64(values, 1.0, units);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(units[i], cases[i].units) << cases[i].value;
    }
}

}  // namespace
}  // namespace p4delta
