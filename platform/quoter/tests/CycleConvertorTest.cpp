/*
 * Runs CycleConvertor over small hand-made bar lists and checks the longer bars it builds, both
 * minute bars within a trading day and calendar periods out of daily bars. An accepted conversion
 * returns 0, fills the output list and marks the request as converted; a refused one returns -1
 * with the list empty and the request unmarked. The trading day comes from the market's calendar
 * when the convertor has been given one, otherwise from the local date. Times are epoch
 * milliseconds, and days are cut in UTC+8.
 */
#include "quoter/CycleConvertor.h"

#include "quoter/KLineData.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kFiveMinutes = 300000;
constexpr int64_t kTenMinutes = 600000;
constexpr int64_t kDayMs = 86400000;
// 2024-01-02 00:00 UTC+8, a Tuesday.
constexpr int64_t kTuesday = 1704124800000;

// The amount is ten times the volume, so a merged amount can be foretold from the volumes: 100 and
// 200 give 1000 + 2000 = 3000.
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

// Casting to a reference makes a record of another type throw std::bad_cast, which fails the test,
// where a pointer cast would hand back null. The result refers into the record, so the output list
// must outlive it.
const quoter::KLineData& kline(const std::shared_ptr<quoter::QuoterBase>& record) {
    return dynamic_cast<const quoter::KLineData&>(*record);
}

// A source of nothing but the trading calendar of "SH".
class CalendarOnly : public quoter::IQuoteSub {
public:
    explicit CalendarOnly(std::vector<int64_t> days) : m_days(std::move(days)) {}
    std::vector<int64_t> getTradingDates(const std::string& market) override {
        // Any other market gets an empty list, which lets one convertor be tried both with and
        // without a calendar.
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
    // The null entry between the second and third bars must be skipped: it neither adds a bar nor
    // stops the conversion.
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
    // A merged bar carries the time of its last source bar, here 09:40 for the bars of 09:35 and
    // 09:40. Open comes from the first, close from the last, high is max(11, 12) and low is min(9,
    // 10).
    EXPECT_EQ(first.time, open + 2 * kFiveMinutes);
    EXPECT_EQ(first.open, 10);
    EXPECT_EQ(first.high, 12);
    EXPECT_EQ(first.low, 9);
    EXPECT_EQ(first.close, 11);
    EXPECT_EQ(first.volume, 300);
    EXPECT_DOUBLE_EQ(first.amount, 3000);
    const quoter::KLineData& shortBar = kline(out[1]);
    // The 09:45 bar has no partner left in its day, so it stands alone under its own time, not
    // under 09:50.
    EXPECT_EQ(shortBar.time, open + 3 * kFiveMinutes);
    EXPECT_EQ(shortBar.volume, 300);
    EXPECT_EQ(shortBar.low, 8);
    // Grouping starts afresh on the second day: its two bars merge with each other (10 + 20 = 30),
    // and the first does not fill up the short bar of the day before.
    EXPECT_EQ(kline(out[2]).time, open + kDayMs + 2 * kFiveMinutes);
    EXPECT_EQ(kline(out[2]).open, 9);
    EXPECT_EQ(kline(out[2]).volume, 30);
    EXPECT_TRUE(request->m_bConverted);
    EXPECT_EQ(request->m_nBasePeriod, kFiveMinutes);
}

TEST(CycleConvertorTest, RefusesLengthsItCannotBuild) {
    // One valid bar is supplied so that an empty output can only come from the refusal, not from
    // empty input.
    const quoter::QuoterRecords source = {bar(kTuesday + 34500000, 1, 1, 1, 1, 1)};
    quoter::CycleConvertor convertor;
    auto request = std::make_shared<quoter::TSMRequest>();
    // Seven minutes is no multiple of five, and one minute is shorter than the source. The
    // five-to-ten-minute pair with mark 2 converts in the other tests with mark 1, so the mark
    // alone is what refuses it; the same holds for the daily-to-weekly pair.
    const struct {
        int64_t from, to;
        int mark;
    } refused[] = {{kFiveMinutes, 420000, 1}, {kFiveMinutes, kDayMs, 1}, {kFiveMinutes, 60000, 1},
                   {0, kTenMinutes, 1}, {kFiveMinutes, kTenMinutes, 2},
                   // Calendar periods come from daily bars only, and only those lengths.
                   {kFiveMinutes, quoter::CycleConvertor::kWeekMs, 1}, {kDayMs, 2 * kDayMs, 1},
                   {kDayMs, quoter::CycleConvertor::kWeekMs, 2}, {kDayMs, kDayMs, 1}};
    for (const auto& c : refused) {
        quoter::QuoterRecords out;
        EXPECT_EQ(convertor.convert(source, out, "SH", "600000", c.from, c.to, c.mark, request), -1) << c.to;
        EXPECT_TRUE(out.empty());
    }
    // The request is shared by all the refused calls, so a single one that marked it would show
    // here.
    EXPECT_FALSE(request->m_bConverted);
}

// With a calendar, a bar stamped on a day without trading joins the next trading day's bars.
TEST(CycleConvertorTest, TheCalendarTellsTheTradingDay) {
    const int64_t thursday = kTuesday + 2 * kDayMs;
    quoter::CycleConvertor convertor;
    convertor.setQuoteSub(std::make_shared<CalendarOnly>(std::vector<int64_t>{kTuesday, thursday}));
    // The bars are stamped Wednesday 15:00 and Thursday 09:35. Wednesday is missing from the "SH"
    // calendar, so its bar counts as Thursday's and both fall into one ten-minute bar; for "SZ"
    // the calendar is empty and the two dates stay apart.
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

// Daily bars over a week that crosses a month end (2024-01-29 to 02-02), a leap February, the
// half-year turn, the National Day holiday week with only its Monday traded (2024-09-30) and a
// year end (2024-12-31, 2025-01-02). Bar i opens and closes at i and trades 1.
TEST(CycleConvertorTest, DailyBarsMakeCalendarPeriodsStampedWithTheirEnd) {
    const char* const days[] = {"20240129", "20240130", "20240131", "20240201", "20240202", "20240205",
                                "20240628", "20240701", "20240930", "20241008", "20241231", "20250102"};
    quoter::QuoterRecords source;
    // Prices rise with the index, so the expected values follow from the range a period holds:
    // open and low from its first bar, close and high from its last. With a volume of 1 each, the
    // merged volume counts the source bars.
    for (int i = 0; i < 12; ++i) source.push_back(bar(utils::timeToMilliseconds(days[i]), i, i + 0.5, i - 0.5, i, 1));
    struct Expected {
        const char* stamp;  // "YYYYMMDD hhmmss" local
        int first, last;    // the source bars it holds
    };
    const struct {
        int64_t period;
        std::vector<Expected> bars;
    } cases[] = {
        {quoter::CycleConvertor::kWeekMs,
         {{"20240202 160000", 0, 4}, {"20240209 160000", 5, 5}, {"20240628 160000", 6, 6}, {"20240705 160000", 7, 7},
          {"20241004 160000", 8, 8}, {"20241011 160000", 9, 9}, {"20250103 160000", 10, 11}}},
        {quoter::CycleConvertor::kMonthMs,
         {{"20240131 000000", 0, 2}, {"20240229 000000", 3, 5}, {"20240630 000000", 6, 6}, {"20240731 000000", 7, 7},
          {"20240930 000000", 8, 8}, {"20241031 000000", 9, 9}, {"20241231 000000", 10, 10},
          {"20250131 000000", 11, 11}}},
        {quoter::CycleConvertor::kQuarterMs,
         {{"20240331 000000", 0, 5}, {"20240630 000000", 6, 6}, {"20240930 000000", 7, 8},
          {"20241231 000000", 9, 10}, {"20250331 000000", 11, 11}}},
        {quoter::CycleConvertor::kHalfYearMs,
         {{"20240630 000000", 0, 6}, {"20241231 000000", 7, 10}, {"20250630 000000", 11, 11}}},
        {quoter::CycleConvertor::kYearMs, {{"20241231 000000", 0, 10}, {"20251231 000000", 11, 11}}},
    };
    quoter::CycleConvertor convertor;
    for (const auto& c : cases) {
        // A new request for each period keeps the flag checked below from being left over from the
        // case before.
        auto request = std::make_shared<quoter::TSMRequest>();
        quoter::QuoterRecords out;
        ASSERT_EQ(convertor.convert(source, out, "SH", "", kDayMs, c.period, 1, request), 0) << c.period;
        ASSERT_EQ(out.size(), c.bars.size()) << c.period;
        for (size_t i = 0; i < out.size(); ++i) {
            const quoter::KLineData& made = kline(out[i]);
            const Expected& want = c.bars[i];
            // Dropping the blank at position 8 turns "20240202 160000" into the number
            // 20240202160000, the form that millisecondsToTime returns.
            EXPECT_EQ(utils::millisecondsToTime(made.time), std::stoll(std::string(want.stamp).replace(8, 1, "")))
                << c.period << " bar " << i;
            // The stamp depends on the period alone, so the first source bar is enough to derive
            // it, without knowing which bar will be the last.
            EXPECT_EQ(made.time, quoter::CycleConvertor::periodEnd(source[want.first]->time, c.period));
            EXPECT_EQ(made.open, want.first) << c.period << " bar " << i;
            EXPECT_EQ(made.close, want.last) << c.period << " bar " << i;
            EXPECT_EQ(made.high, want.last + 0.5) << c.period << " bar " << i;
            EXPECT_EQ(made.low, want.first - 0.5) << c.period << " bar " << i;
            EXPECT_EQ(made.volume, want.last - want.first + 1) << c.period << " bar " << i;
        }
        EXPECT_TRUE(request->m_bConverted);
        EXPECT_EQ(request->m_nBasePeriod, kDayMs);
    }
}

// A Sunday closes its week and a Monday opens the next; the stamp does not depend on the time of
// day within the local date, also before 08:00 (the UTC date before).
TEST(CycleConvertorTest, AWeekRunsMondayToSunday) {
    // The stamp may lie before the time asked about: Sunday 23:59:59 and Friday 17:00 both give
    // the Friday 16:00 of their own week. The last two cases cover an instant whose UTC date is
    // still in 1969 and a Monday well before the epoch, where the milliseconds are negative and
    // division must round down, not towards zero.
    const struct {
        const char* time;
        const char* friday;
    } cases[] = {{"20240101 000000", "20240105 160000"}, {"20240107 235959", "20240105 160000"},
                 {"20240108 000000", "20240112 160000"}, {"20240112 170000", "20240112 160000"},
                 {"19700101 010000", "19700102 160000"}, {"19691229 000000", "19700102 160000"}};
    for (const auto& c : cases)
        EXPECT_EQ(quoter::CycleConvertor::periodEnd(utils::timeToMilliseconds(c.time), quoter::CycleConvertor::kWeekMs),
                  utils::timeToMilliseconds(c.friday))
            << c.time;
    // Two days is not a calendar period, and periodEnd answers such a length with -1.
    EXPECT_EQ(quoter::CycleConvertor::periodEnd(0, 2 * kDayMs), -1);
}

}  // namespace
