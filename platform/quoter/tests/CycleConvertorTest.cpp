#include "quoter/CycleConvertor.h"

#include "quoter/KLineData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int64_t kFiveMinutes = 300000;
constexpr int64_t kTenMinutes = 600000;
constexpr int64_t kDayMs = 86400000;
// 2024-01-02 00:00 UTC+8, a Tuesday.
constexpr int64_t kTuesday = 1704124800000;

std::shared_ptr<quoter::KLineData> bar(int64_t time, double open, double high, double low, double close,
                                       int64_t volume) {
    auto made = std::make_shared<quoter::KLineData>(time);
    made->open = open;
    made->high = high;
    made->low = low;
    made->close = close;
    made->volume = volume;
    made->amount = volume * 10.0;
    return made;
}

const quoter::KLineData& kline(const std::shared_ptr<quoter::QuoterBase>& record) {
    return dynamic_cast<const quoter::KLineData&>(*record);
}

// A source of nothing but the trading calendar of "SH".
class CalendarOnly : public quoter::IQuoteSub {
public:
    explicit CalendarOnly(std::vector<int64_t> days) : m_days(std::move(days)) {}
    std::vector<int64_t> getTradingDates(const std::string& market) override {
        return market == "SH" ? m_days : std::vector<int64_t>();
    }
    std::string getMainContract(const std::string&, const std::string& code) override { return code; }
    int getCustomPeriodCount(const std::string&) override { return 1; }

private:
    std::vector<int64_t> m_days;
};

// Three five-minute bars of one morning and two of the next: the first day ends in a short bar,
// and no bar spans two days.
TEST(CycleConvertorTest, GroupsTheBarsOfEachDay) {
    const int64_t open = kTuesday + 34200000;  // 09:30
    const quoter::QuoterRecords source = {
        bar(open + kFiveMinutes, 10, 11, 9, 10.5, 100), bar(open + 2 * kFiveMinutes, 10.5, 12, 10, 11, 200),
        nullptr, bar(open + 3 * kFiveMinutes, 11, 11.5, 8, 9, 300),
        bar(open + kDayMs + kFiveMinutes, 9, 9.5, 8.5, 9.2, 10), bar(open + kDayMs + 2 * kFiveMinutes, 9.2, 9.9, 9.1, 9.8, 20)};
    quoter::CycleConvertor convertor;
    convertor.initMap();
    auto request = std::make_shared<quoter::TSMRequest>();
    quoter::QuoterRecords out;
    ASSERT_EQ(convertor.convert(source, out, "SH", "600000", kFiveMinutes, kTenMinutes, 1, request), 0);
    ASSERT_EQ(out.size(), 3u);
    const quoter::KLineData& first = kline(out[0]);
    EXPECT_EQ(first.time, open + 2 * kFiveMinutes);
    EXPECT_EQ(first.open, 10);
    EXPECT_EQ(first.high, 12);
    EXPECT_EQ(first.low, 9);
    EXPECT_EQ(first.close, 11);
    EXPECT_EQ(first.volume, 300);
    EXPECT_DOUBLE_EQ(first.amount, 3000);
    const quoter::KLineData& shortBar = kline(out[1]);
    EXPECT_EQ(shortBar.time, open + 3 * kFiveMinutes);
    EXPECT_EQ(shortBar.volume, 300);
    EXPECT_EQ(shortBar.low, 8);
    EXPECT_EQ(kline(out[2]).time, open + kDayMs + 2 * kFiveMinutes);
    EXPECT_EQ(kline(out[2]).open, 9);
    EXPECT_EQ(kline(out[2]).volume, 30);
    EXPECT_TRUE(request->m_bConverted);
    EXPECT_EQ(request->m_nBasePeriod, kFiveMinutes);
}

TEST(CycleConvertorTest, RefusesLengthsItCannotBuild) {
    const quoter::QuoterRecords source = {bar(kTuesday + 34500000, 1, 1, 1, 1, 1)};
    quoter::CycleConvertor convertor;
    auto request = std::make_shared<quoter::TSMRequest>();
    const struct {
        int64_t from, to;
        int mark;
    } refused[] = {{kFiveMinutes, 420000, 1}, {kFiveMinutes, kDayMs, 1}, {kFiveMinutes, 60000, 1},
                   {0, kTenMinutes, 1}, {kFiveMinutes, kTenMinutes, 2}};
    for (const auto& c : refused) {
        quoter::QuoterRecords out;
        EXPECT_EQ(convertor.convert(source, out, "SH", "600000", c.from, c.to, c.mark, request), -1) << c.to;
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(request->m_bConverted);
}

// With a calendar, a bar stamped on a day without trading joins the next trading day's bars.
TEST(CycleConvertorTest, TheCalendarTellsTheTradingDay) {
    const int64_t thursday = kTuesday + 2 * kDayMs;
    quoter::CycleConvertor convertor;
    convertor.setQuoteSub(std::make_shared<CalendarOnly>(std::vector<int64_t>{kTuesday, thursday}));
    const quoter::QuoterRecords source = {bar(kTuesday + kDayMs + 54000000, 1, 2, 1, 2, 1),
                                          bar(thursday + 34500000, 2, 3, 2, 3, 1)};
    auto request = std::make_shared<quoter::TSMRequest>();
    quoter::QuoterRecords sh;
    quoter::QuoterRecords sz;
    ASSERT_EQ(convertor.convert(source, sh, "SH", "600000", kFiveMinutes, kTenMinutes, 1, request), 0);
    ASSERT_EQ(convertor.convert(source, sz, "SZ", "000001", kFiveMinutes, kTenMinutes, 1, request), 0);
    EXPECT_EQ(sh.size(), 1u);
    EXPECT_EQ(sz.size(), 2u) << "without a calendar each local date is a day";
}

}  // namespace
