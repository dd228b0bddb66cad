#include "gaugelib/IndexData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

se::IndexData::Point point(const std::string& name, const std::string& stock, int64_t period, int64_t time,
                           double value, int rank) {
    return se::IndexData::Point{name, stock, period, time, value, rank};
}

// Values and ranks are found by name, stock and time exactly; anything else is NaN or rank 0, and a
// point given again replaces the earlier one.
TEST(IndexData, AnswersThePointOfNameStockAndTime) {
    se::IndexData data;
    data.addPoints({point("X", "SH600000", 86400000, 1000, 1.5, 3), point("X", "SZ000001", 86400000, 1000, 2.5, 1),
                    point("X", "SH600000", 86400000, 2000, 9.0, 2)});
    data.addPoints({point("X", "SH600000", 86400000, 2000, 4.0, 7)});
    EXPECT_EQ(data.getSingleValue("X", "SH600000", 1000), 1.5);
    EXPECT_EQ(data.getSingleValue("X", "SH600000", 2000), 4.0);
    EXPECT_EQ(data.stockCodeRank("X", 2000, "SH600000"), 7);
    EXPECT_EQ(data.stockCodeRank("X", 1000, "SZ000001"), 1);
    EXPECT_TRUE(std::isnan(data.getSingleValue("X", "SH600000", 1500)));
    EXPECT_TRUE(std::isnan(data.getSingleValue("Y", "SH600000", 1000)));
    EXPECT_TRUE(std::isnan(data.getSingleValue("X", "", 1000)));
    EXPECT_EQ(data.stockCodeRank("X", 1500, "SH600000"), 0);
}

// The bar times of a period are the distinct times of its points, ascending, whatever the order
// they came in; another period's times stay apart.
TEST(IndexData, TradeDataListHoldsThePeriodsTimesAscending) {
    se::IndexData data;
    data.addPoints({point("X", "SH600000", 86400000, 3000, 1, 1), point("Y", "SH600000", 86400000, 1000, 1, 1),
                    point("X", "SZ000001", 86400000, 3000, 1, 1), point("X", "SH600000", 60000, 2000, 1, 1)});
    std::vector<int64_t> daily{-1};
    data.getTradeDataList(86400000, daily);
    EXPECT_EQ(daily, (std::vector<int64_t>{-1, 1000, 3000}));
    std::vector<int64_t> minutes, none;
    data.getTradeDataList(60000, minutes);
    data.getTradeDataList(300000, none);
    EXPECT_EQ(minutes, (std::vector<int64_t>{2000}));
    EXPECT_TRUE(none.empty());
    data.clear();
    data.getTradeDataList(86400000, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
