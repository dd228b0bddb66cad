/*
 * Checks the index that a time maps to in an ascending list of bar times, with -1 for no bar.
 */
#include "motorlib/BarIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(BarIndex, FindsTheBarOfATime) {
    const std::vector<int64_t> bars{100, 200, 300};
    const struct {
        int64_t time;
        bool exact, notSkip;
        // Between bars, 250 gives -1 when exact, otherwise 1, the bar before; past the end, 900
        // gives 2, or -1 with notSkip.
        int expected;
    } cases[] = {
        {200, true, false, 1},  {250, true, false, -1}, {50, true, false, -1},  {300, true, true, 2},
        {250, false, false, 1}, {50, false, false, -1}, {900, false, false, 2}, {900, false, true, -1},
        {300, false, true, 2},  {250, false, true, 1},  {100, false, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(se::getBar(bars, c.time, c.exact, c.notSkip), c.expected)
            << "time " << c.time << " exact " << c.exact << " notSkip " << c.notSkip;
    EXPECT_EQ(se::getBar({}, 100, false, false), -1);
}

}  // namespace
