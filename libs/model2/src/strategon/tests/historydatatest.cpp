// ContextInfo.get_history_data (the universe's last values as of the current bar, on the shared or
// the codes' own bar lists) and get_financial_data (one value as of a bar, tables and raw records),
// over the shared recording quote subscriber; and the bar look-up they use.
#include "motorlib/BarIndex.h"
#include "python/markethelpers.h"
#include "quoter/KLineData.h"
#include "scripttest.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Checks the bar look-up directly with a table of cases, and the two data functions by evaluating
// Python expressions on a loaded strategy, where C is its context. A test stores series or
// financial records in the recorder, sets the universe or the current bar, and then compares the
// converted result, the messages or the recorder's query log. Stored bars get closes that count up
// from 10.0 in list order, so an expected value tells which bar was read. The five days run from
// 2025-12-15 to 2025-12-19, and the current bar is the last, index 4, unless setBars moves it.
#define HISTORY_DATA_TEST KD_ENGINE_SUITE(HistoryData)
#define BAR_INDEX_TEST KD_ENGINE_SUITE(BarIndex)

namespace {

constexpr int64_t kMinuteMs = 60000;
// 09:30 as milliseconds after midnight, 34200000; added to a day's time it gives that day's open.
constexpr int64_t kOpen = 9 * 3600000 + 30 * kMinuteMs;

// Stands for "no value" in the expected results. NaN is unequal even to itself, so such cases need
// isnan in place of a comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Values = std::map<std::string, std::vector<double>>;
using Lines = LoadedStrategies::Lines;

int64_t localDate(int date) { return utils::timeToMilliseconds(date, 0); }

TEST(BAR_INDEX_TEST, BarsOfTimes) {
    // Time 25 lies between bars 1 and 2: exact gives -1, otherwise the last bar at or before it,
    // 1. Time 5 has no earlier bar, so -1. Time 40 is past the end and falls back to bar 2, but
    // with notSkip it gives -1; time 30, right on the last bar, is still accepted.
    const std::vector<int64_t> bars{10, 20, 30};
    const struct {
        int64_t time;
        bool exact, notSkip;
        int expected;
    } cases[] = {{20, true, false, 1},  {25, true, false, -1}, {25, false, false, 1}, {25, false, true, 1},
                 {5, false, false, -1}, {40, false, false, 2}, {40, false, true, -1}, {30, false, true, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(se::getBar(bars, c.time, c.exact, c.notSkip), c.expected)
            << c.time << " exact " << c.exact << " notSkip " << c.notSkip;
    EXPECT_EQ(se::getBar({}, 10, false, false), -1);
}

class HISTORY_DATA_TEST : public DailyBarsTest {
protected:
    void SetUp() override { setUpDays("history_data", "H"); }

    void setUniverse(const std::vector<std::string>& codes) {
        onWork([&] { context().history_universe = codes; });
    }

    // The arguments are pasted in as Python source, so text arguments must bring their own quotes.
    Values history(const std::string& arguments) { return eval<Values>("C.get_history_data(" + arguments + ")"); }
};

TEST_F(HISTORY_DATA_TEST, UnknownFieldsAndFrequenciesAreReported) {
    store(m_code, kDayMs, m_days);
    setUniverse({m_code + ".SH"});
    const struct {
        const char* arguments;
        const char* text;
    } cases[] = {{"5, '1d', 'openInterest'", "[系统]ERROR获取历史数据,不支持'openInterest'数据字段"},
                 {"5, '1d', 'quoter'", "[系统]ERROR获取历史数据,不支持'quoter'数据字段"},  // no K-line field
                 {"5, '7x', 'close'", "[系统]ERROR获取历史数据,不支持'7x'数据周期"}};
    // Messages pile up over the calls, so the expected list grows with each case and is compared
    // whole; a doubled or stray message fails too.
    Lines expected;
    for (const auto& c : cases) {
        EXPECT_EQ(history(c.arguments), Values()) << c.arguments;
        expected.push_back({23, c.text});
        EXPECT_EQ(m_strategies.messages(), expected) << c.arguments;
        // The same text must also reach the strategy's output, where only the newest line is
        // compared.
        EXPECT_EQ(m_strategies.output().back(), (Lines::value_type{2, c.text})) << c.arguments;
    }
}

TEST_F(HISTORY_DATA_TEST, CountsDividendTypesAndStops) {
    store(m_code, kDayMs, m_days);
    setUniverse({m_code + ".SH"});
    const std::string code = m_code + ".SH";
    EXPECT_EQ(history("0, '1d', 'close'"), (Values{{code, {14.0}}})) << "a count below 1 counts 1";
    EXPECT_EQ(history("3, '1d', 'close', 0, False"), (Values{{code, {12.0, 13.0, 14.0}}}));
    // The results of these two calls do not matter, only the dividend codes they make the recorder
    // note. The type may be given as a name or as a number.
    history("1, '1d', 'close', 'front'");
    history("1, '1d', 'close', 2");
    const std::vector<int> codes = m_quotes->queriedDividendCodes();
    // Searched for, not compared as a whole list, because other reads of this test can add codes
    // of their own.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 1), codes.end()) << "'front' is dividend code 1";
    EXPECT_NE(std::find(codes.begin(), codes.end(), 2), codes.end());
    onWork([&] { context().stop_requested.set(true); });
    EXPECT_EQ(history("3, '1d', 'close'"), Values()) << "a stopped strategy reads nothing";
    onWork([&] { context().stop_requested.set(false); });
}

TEST_F(HISTORY_DATA_TEST, APausedCodeKeepsItsLastValuesOnlyWhenPausesAreSkipped) {
    const std::string paused = "P" + m_code;
    store(m_code, kDayMs, m_days);
    // Four closes, 10.0 to 13.0, so the code's last value belongs to the day before the current
    // one.
    store(paused, kDayMs, {m_days[0], m_days[1], m_days[2], m_days[3]});  // no bar on the current day
    setUniverse({m_code + ".SH", paused + ".SH"});
    EXPECT_EQ(history("2, '1d', 'close', 'none', True"),
              (Values{{m_code + ".SH", {13.0, 14.0}}, {paused + ".SH", {13.0, 13.0}}}))
        << "the day without a bar takes the last valid close";
    // Without filling, the paused code is left out altogether, although it does have a bar on the
    // first of the two days.
    EXPECT_EQ(history("2, '1d', 'close', 'none', False"), (Values{{m_code + ".SH", {13.0, 14.0}}}));
}

TEST_F(HISTORY_DATA_TEST, BarsWithoutAValueAreSkippedOrTakeTheLastValidOne) {
    const int64_t day = m_days[4];
    // Tells the recorder which minutes a trading day has, 09:31 to 09:34. The stored series below
    // has only two of them, which leaves 09:32 and 09:34 as gaps.
    m_quotes->setBarOffsets("SH", kMinuteMs, {kOpen + kMinuteMs, kOpen + 2 * kMinuteMs, kOpen + 3 * kMinuteMs,
                                              kOpen + 4 * kMinuteMs});
    store(m_code, kMinuteMs, {day + kOpen + kMinuteMs, day + kOpen + 3 * kMinuteMs});  // 09:31 and 09:33 only
    std::vector<int64_t> minutes;
    for (int i = 1; i <= 4; ++i) minutes.push_back(day + kOpen + i * kMinuteMs);
    setBars(minutes, kMinuteMs, 3);  // a minute strategy at 09:34
    setUniverse({m_code + ".SH"});
    const std::string code = m_code + ".SH";
    // Five are asked for but only the two real bars come back; the list is not padded.
    EXPECT_EQ(history("5, '1m', 'close', 'none', False"), (Values{{code, {10.0, 11.0}}}));
    // Each gap repeats the value before it: 09:31 gives 10.0, 09:32 again 10.0, 09:33 gives 11.0,
    // 09:34 again 11.0.
    EXPECT_EQ(history("4, '1m', 'close', 'none', True"), (Values{{code, {10.0, 10.0, 11.0, 11.0}}}));
}

TEST_F(HISTORY_DATA_TEST, ADailyReadOnAMinuteStrategyTakesTheDayOfTheCurrentMinute) {
    // The closes are 10.0 on m_days[1] and 11.0 on m_days[2]; the two later days hold 12.0 and
    // 13.0.
    store(m_code, kDayMs, {m_days[1], m_days[2], m_days[3], m_days[4]});
    setBars({m_days[2] + kOpen + kMinuteMs, m_days[2] + kOpen + 2 * kMinuteMs}, kMinuteMs, 1);  // 12-17 09:32
    setUniverse({m_code + ".SH"});
    // The read ends at the day of the current minute, so the stored 12.0 and 13.0, which lie in
    // that minute's future, must not appear.
    EXPECT_EQ(history("2, '1d', 'close', 'none', False"), (Values{{m_code + ".SH", {10.0, 11.0}}}));
}

TEST_F(HISTORY_DATA_TEST, FinancialValuesAsOfABar) {
    const std::string late = "L" + m_code;
    // Value 1.0 is dated at bar 1 and value 2.0 at bar 3, which lets the bar indexes in the table
    // be read directly against the records.
    m_quotes->storeFinancial("T", "C", "SH", m_code, {{m_days[1], 1.0}, {m_days[3], 2.0}});
    m_quotes->storeFinancial("T", "C", "SH", late, {{localDate(20260105), 3.0}});  // after the bars' quarter
    // The two kinds look in opposite directions. announce_time takes the last record strictly
    // before the bar: bar 3 gives 1.0, bar 4 gives 2.0, bar 0 nothing. report_time takes the first
    // record from the bar onwards: bar 0 gives 1.0, bar 2 gives 2.0, bar 4 nothing.
    const struct {
        std::string code;
        const char* kind;
        int bar;
        double expected;  // NaN: none
    } cases[] = {
        {m_code, "announce_time", 3, 1.0},  // announced at the bar's time: the value before it
        {m_code, "announce_time", 4, 2.0},
        {m_code, "announce_time", 0, kNaN},
        {m_code, "announce_time", -1, 2.0},  // the current bar, 4
        {m_code, "report_time", 0, 1.0},
        {m_code, "report_time", 2, 2.0},
        {m_code, "report_time", 4, kNaN},
        {m_code, "report_time", 9, kNaN},  // clamped to the last bar
        {late, "report_time", 0, kNaN},    // the first period ends past the bar's quarter
        {m_code, "other", 3, kNaN},
    };
    for (const auto& c : cases) {
        const double value = evalInScript<double>(*m_strategy, "C.get_financial_data('T', 'C', 'SH', '" + c.code +
                                                                   "', '" + c.kind + "', " + std::to_string(c.bar) + ")");
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value)) << c.code << " " << c.kind << " " << c.bar << ": " << value;
        else
            EXPECT_EQ(value, c.expected) << c.code << " " << c.kind << " " << c.bar;
    }
    // Must come before the next query: a known table with no fitting value gives NaN silently,
    // whereas the column without any records below adds a warning.
    EXPECT_TRUE(m_strategies.messages().empty());
    EXPECT_TRUE(std::isnan(evalInScript<double>(*m_strategy, "C.get_financial_data('T', 'X', '', '', 'announce_time', -1)")));
    const Lines messages = m_strategies.messages();
    ASSERT_EQ(messages.size(), 1u);
    // rfind from position 0 is a prefix test, so the rest of the message is left open. The date in
    // it is that of the current bar.
    EXPECT_EQ(messages[0].second.rfind("[系统][WARNING]本地未找到有效财务数据20251219", 0), 0u) << messages[0].second;
}

TEST_F(HISTORY_DATA_TEST, FinancialTablesAndRawRecords) {
    const std::string other = "O" + m_code;
    m_quotes->storeFinancial("T", "C", "SH", m_code, {{m_days[1], 1.0}, {m_days[3], 2.0}});
    m_quotes->storeFinancial("T", "C", "SH", other, {{m_days[0], 5.0}});
    const std::string stocks = "['" + m_code + ".SH', '" + other + ".SH']";
    // Builds the list form of the call, with a table.column name, a list of stocks and a date
    // range, as source text that the checks below can index or wrap.
    const auto table = [&](const std::string& range) {
        return "C.get_financial_data(['T.C'], " + stocks + ", " + range + ")";
    };
    // list() over the returned dict gives its keys, so this pins the four columns and their order.
    EXPECT_EQ(evalInScript<std::vector<std::string>>(*m_strategy, "list(" + table("'20251215', '20251219', 'announce_time', ''") + ")"),
              (std::vector<std::string>{"field", "date", "stock", "value"}));
    EXPECT_EQ(evalInScript<std::vector<std::string>>(*m_strategy, table("'20251216', '20251217', 'announce_time', ''") + "['date']"),
              (std::vector<std::string>{"20251216", "20251217"}));
    EXPECT_EQ(evalInScript<size_t>(*m_strategy, "len(" + table("'20251215', '20251219', 'report_time', ''") + "['value'][0])"),
              10u) << "two stocks of five days";
    // 13 and 14 December are a weekend. The date column then holds one number, not a yyyymmdd text
    // as in the other ranges.
    EXPECT_EQ(evalInScript<std::vector<int64_t>>(*m_strategy, table("'20251213', '20251214', 'announce_time', ''") + "['date']"),
              (std::vector<int64_t>{m_days[0]})) << "no trading day in the range: the next one, as a time tag";
    // A reversed range, a dashed date and plain letters each give an empty dict and raise no
    // error. The comparison runs in Python, since the type of the result differs from a normal
    // table.
    for (const char* range : {"'20251219', '20251215', 'announce_time', ''", "'2025-12-15', '20251219', 'announce_time', ''",
                              "'abc', '20251219', 'announce_time', ''"})
        EXPECT_TRUE(evalInScript<bool>(*m_strategy, table(range) + " == {}")) << range;

    // The cache keeps the table of the last request, unless it ran on the last bar.
    execInScript(*m_strategy, table("'20251215', '20251219', 'announce_time', ''"));
    // Taken after a first identical request has filled the cache, so any rise from here on would
    // come from the repeat.
    const size_t before = m_quotes->financialQueryCount();
    execInScript(*m_strategy, table("'20251215', '20251219', 'announce_time', ''"));
    EXPECT_EQ(m_quotes->financialQueryCount(), before) << "the same request is answered from the cache";
    onWork([&] { context().last_bar = 1; });
    execInScript(*m_strategy, table("'20251215', '20251219', 'announce_time', ''"));
    // The count is taken after one request on the last bar, because that one may still find the
    // old table. Only the following request shows whether the table was dropped.
    const size_t afterLastBar = m_quotes->financialQueryCount();
    execInScript(*m_strategy, table("'20251215', '20251219', 'announce_time', ''"));
    EXPECT_GT(m_quotes->financialQueryCount(), afterLastBar) << "the last bar empties the cache's table";
    // Put back so that the raw reads below do not run as if on the last bar.
    onWork([&] { context().last_bar = 0; });

    using Raw = std::map<std::string, std::map<std::string, std::vector<std::vector<double>>>>;
    // As a list, each stock has two parallel lists, times and values. The second stock's only
    // record, on 12-15, lies before the start, so it keeps its key with two empty lists.
    EXPECT_EQ(evalInScript<Raw>(*m_strategy, table("'20251216', '20251219', 'announce_time', 'LIST', True")),
              (Raw{{m_code + ".SH", {{"T.C", {{double(m_days[1]), double(m_days[3])}, {1.0, 2.0}}}}},
                   {other + ".SH", {{"T.C", {{}, {}}}}}}));
    using RawByTime = std::map<std::string, std::map<std::string, std::map<int64_t, double>>>;
    // As a dict, each time maps to its value. The range ends on 12-16, so the first stock loses
    // its 2.0 of 12-18, while the second stock's 5.0 of 12-15 is now inside.
    EXPECT_EQ(evalInScript<RawByTime>(*m_strategy, table("'20251215', '20251216', 'report_time', 'dict', True")),
              (RawByTime{{m_code + ".SH", {{"T.C", {{m_days[1], 1.0}}}}}, {other + ".SH", {{"T.C", {{m_days[0], 5.0}}}}}}));
    // The raw form rejects a dashed date in the same way as the table form.
    EXPECT_TRUE(evalInScript<bool>(*m_strategy, table("'2025-12-15', '20251219', 'announce_time', 'list', True") + " == {}"));
}

}  // namespace
