/*
 * Checks that TSMetaInfo works as a map key, with equality and ordering that both take in market,
 * code, kind and period, and that its text key has a fixed form.
 */
#include "quoter/TSMetaInfo.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Series that differ in one part only must stay apart as map keys, and equal ones must meet.
TEST(TSMetaInfoTest, EveryPartTellsSeriesApart) {
    const quoter::TSMetaInfo base{"SH", "600000", 3001, 86400000};
    const quoter::TSMetaInfo variants[] = {{"SZ", "600000", 3001, 86400000},
                                           {"SH", "600001", 3001, 86400000},
                                           {"SH", "600000", 3000, 86400000},
                                           {"SH", "600000", 3001, 60000}};
    std::map<quoter::TSMetaInfo, int> series{{base, 0}};
    int n = 0;
    for (const auto& v : variants) {
        EXPECT_NE(v, base) << v.getKey();
        // std::map treats two keys as the same when neither is less, so inequality alone would not
        // keep the series apart.
        EXPECT_TRUE(v < base || base < v) << v.getKey();
        series[v] = ++n;
    }
    EXPECT_EQ(series.size(), 5u);
    // An equal key built anew must find the base entry, still 0 because no variant overwrote it.
    EXPECT_EQ(series.at(quoter::TSMetaInfo{"SH", "600000", 3001, 86400000}), 0);
}

TEST(TSMetaInfoTest, KeyNamesTheInstrumentKindAndPeriod) {
    EXPECT_EQ((quoter::TSMetaInfo{"SH", "600000", 3001, 86400000}).getKey(), "600000.SH_3001_86400000");
}

}  // namespace
