#include "motorlib/StrDateTime.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The text is of the markets' day, whatever the machine's time zone.
TEST(StrDateTimeTest, TimeTagsReadInUtcPlus8) {
    const struct {
        int64_t timeTag;
        const char* text;
    } cases[] = {{1766108100000, "20251219 09:35:00"},  // 01:35 UTC
                 {1766073599999, "20251218 23:59:59"},  // the last millisecond of a day drops its fraction
                 {0, "19700101 08:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(se::getStrDateTime(c.timeTag), c.text) << c.timeTag;
}

}  // namespace
