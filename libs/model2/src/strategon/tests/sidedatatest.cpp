// The calendar and option-name helpers, the cache's side data (financial tables, growth rates,
// turnover series, what a reset drops) and the external data sets. The files live under
// "../datadir" of the engine's temporary runtime tree, the working folder of the test process.
#include "enginetest.h"
#include "python/externaldatafiles.h"
#include "python/markethelpers.h"
#include "python/pythoncachedata.h"
#include "recordingquotesub.h"
#include "utils/DateTime.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Checks the calendar and bar-time helpers as plain functions, then the process-wide cache and the
// external data sets against files the tests write themselves. The calendar and bar tests build
// their input in memory and need no engine, while the two fixtures start it once before their
// first test. Cache lookups go to a recording quote subscriber, whose query count tells a kept
// table from one asked for again. Because the cache outlives each test, the fixture's tear-down
// detaches the subscriber, clears the financial tables and deletes the data folder.
#define MARKET_HELPERS_TEST KD_ENGINE_SUITE(MarketHelpers)
#define SIDE_DATA_TEST KD_ENGINE_SUITE(CacheSideData)
#define EXTERNAL_DATA_TEST KD_ENGINE_SUITE(ExternalData)

namespace {

using Table = se::PythonCacheData::FinancialTable;

// A day of fixed length is enough here: the expected times are on a UTC+8 clock without daylight
// saving, so adding 86400000 to a midnight gives the next midnight.
constexpr int64_t kDayMs = 86400000;

int64_t at(int date) { return utils::timeToMilliseconds(date, 0); }
// The last millisecond that still belongs to the date. The period-end helpers return this
// inclusive end, not the midnight after it.
int64_t endOf(int date) { return at(date) + kDayMs - 1; }

TEST(MARKET_HELPERS_TEST, CalendarEnds) {
    // Instant 0 is 08:00 on Thursday 1 January 1970 in UTC+8, hence weekday 4 and a day start
    // eight hours below zero.
    EXPECT_EQ(se::getWeekday(0), 4);
    EXPECT_EQ(se::getDayStart(0), -28800000);
    // Weeks end on Sunday: from the day start at -28800000, four days (345600000) lead to
    // 316800000, the midnight after Sunday 4 January, and one millisecond less is the week's end.
    EXPECT_EQ(se::getWeekEnd(0), 316799999);
    // The February rows cover the century rule: 2000 is a leap year because 400 divides it, 2100
    // is not. Other rows start on the first or last day of a period, where an end computed one day
    // off would slip into the neighbouring period.
    const struct {
        int64_t (*function)(int64_t);
        int date;
        int end;
    } cases[] = {
        {se::getMonthEnd, 20000210, 20000229},     {se::getMonthEnd, 20240201, 20240229},
        {se::getMonthEnd, 21000215, 21000228},     {se::getMonthEnd, 20230228, 20230228},
        {se::getMonthEnd, 20230415, 20230430},     {se::getMonthEnd, 20231231, 20231231},
        {se::getQuarterEnd, 20230515, 20230630},   {se::getQuarterEnd, 20230101, 20230331},
        {se::getQuarterEnd, 20231001, 20231231},   {se::getHalfYearEnd, 20230630, 20230630},
        {se::getHalfYearEnd, 20230701, 20231231},  {se::getYearEnd, 20230301, 20231231},
        {se::getWeekEnd, 20240107, 20240107},  // a Sunday closes its own week
        {se::getWeekEnd, 20240101, 20240107},
    };
    for (const auto& c : cases) {
        // Each date is tried at 01:00 and at its last millisecond, so that neither the time of day
        // nor the final instant moves the result into another period.
        EXPECT_EQ(c.function(at(c.date) + 3600000), endOf(c.end)) << c.date;
        EXPECT_EQ(c.function(endOf(c.date)), endOf(c.end)) << c.date << " at its last millisecond";
    }
    // Weekdays run from 1 for Monday to 7 for Sunday; a Sunday is not 0.
    EXPECT_EQ(se::getWeekday(at(20240107)), 7);
    EXPECT_EQ(se::getWeekday(at(20240101)), 1);
}

TEST(MARKET_HELPERS_TEST, OptionNamesAndMarkets) {
    // The literal is split after the GBK character because a hex escape takes in every hex digit
    // that follows: joined, the digit 3 would become part of the escape before it.
    const std::string call = "50ETF\xB9\xBA" "3\xD4\xC2";  // "50ETF购3月" in GBK
    // Differs from the call name in a single byte, the second one of the GBK character, so the
    // helpers have to compare the whole two-byte character.
    const std::string put = "50ETF\xB9\xC1" "3\xD4\xC2";
    EXPECT_TRUE(se::isCallOptionName(call));
    EXPECT_FALSE(se::isPutOptionName(call));
    EXPECT_TRUE(se::isPutOptionName(put));
    EXPECT_FALSE(se::isCallOptionName(put));
    EXPECT_TRUE(se::isCallOptionName("IO2506-C-3800"));
    EXPECT_TRUE(se::isCallOptionName(put + "C"));  // not exclusive
    EXPECT_TRUE(se::isFutureMarket("INE"));
    // INE counts as a futures market but not as a commodity one, so the commodity check cannot
    // stand in for the general one.
    EXPECT_FALSE(se::isCommodityFutureMarket("INE"));
    EXPECT_TRUE(se::isFutureMarket("CFFEX"));
    // Market names are matched whole and with their case: SHO is not taken for SH because of its
    // first letters, and lower-case sh is no stock market.
    EXPECT_FALSE(se::isStockMarket("SHO"));
    EXPECT_FALSE(se::isStockMarket("sh"));
}

// A grid of the sessions and calendar (YYYYMMDD days).
se::BarTimeGrid grid(const std::string& market, int64_t period, std::map<int64_t, int64_t> sessions,
                     const std::vector<int>& days) {
    // The offsets are left unbuilt, so a test can still change the grid before build() runs. An
    // empty list of days still gives a non-null calendar, which is not the same case as a missing
    // one.
    se::BarTimeGrid made;
    made.market = market;
    made.period = period;
    made.sessions = std::make_shared<std::map<int64_t, int64_t>>(std::move(sessions));
    made.tradingDays = std::make_shared<std::vector<int64_t>>();
    for (const int day : days) made.tradingDays->push_back(at(day));
    return made;
}

constexpr int64_t kHourMs = 3600000;
constexpr int64_t kMinuteMs = 60000;
// Sessions map an opening to its close in milliseconds after midnight: 09:30 to 11:30 and 13:00 to
// 15:00.
const std::map<int64_t, int64_t> kStockSessions = {{34200000, 41400000}, {46800000, 54000000}};

TEST(MARKET_HELPERS_TEST, BarOffsetsOfADay) {
    // Offsets are the ends of the bars, counted from midnight. With two-hour bars the stock day
    // gives 11:30 and 15:00, so the midday break adds nothing to a bar. The one-minute rows differ
    // by market: SZ also lists the open itself, four offsets for three minutes, while SF starts
    // one minute later even when it opens at 09:30 too.
    const struct {
        const char* what;
        std::string market;
        int64_t period;
        std::map<int64_t, int64_t> sessions;
        std::vector<int64_t> offsets;
    } cases[] = {
        {"daily", "SH", kDayMs, {}, {0}},
        {"two hours", "SH", 2 * kHourMs, kStockSessions, {41400000, 54000000}},
        {"half hours of 150 minutes", "SH", 1800000, {{34200000, 43200000}},
         {36000000, 37800000, 39600000, 41400000, 43200000}},
        {"half hours of 135 minutes, a short bar at the close", "SH", 1800000, {{34200000, 42300000}},
         {36000000, 37800000, 39600000, 41400000, 42300000}},
        {"one minute on SZ starts at the open", "SZ", kMinuteMs, {{34200000, 34380000}},
         {34200000, 34260000, 34320000, 34380000}},
        {"one minute on a commodity futures market", "SF", kMinuteMs, {{32400000, 32580000}},
         {32460000, 32520000, 32580000}},
        {"one minute on SF from 09:30", "SF", kMinuteMs, {{34200000, 34320000}}, {34260000, 34320000}},
    };
    for (const auto& c : cases) {
        se::BarTimeGrid made = grid(c.market, c.period, c.sessions, {20240102});
        // A failed build ends the test here, since comparing the offsets of a grid that was not
        // built would say nothing about the row.
        ASSERT_TRUE(made.build()) << c.what;
        EXPECT_EQ(made.barOffsets, c.offsets) << c.what;
    }
    // A period of two days is longer than the one day the offsets describe, so build() reports
    // failure.
    se::BarTimeGrid longer = grid("SH", 2 * kDayMs, kStockSessions, {20240102});
    EXPECT_FALSE(longer.build());
    se::BarTimeGrid noCalendar = grid("SH", kDayMs, {}, {});
    // The pointer itself has to be reset: the helper made an empty but present calendar, and the
    // failure checked here is that of an absent one.
    noCalendar.tradingDays.reset();
    EXPECT_FALSE(noCalendar.build());
}

TEST(MARKET_HELPERS_TEST, BarTimesOfARange) {
    // 2024-01-05 is a Friday, 2024-01-08 the Monday after it.
    se::BarTimeGrid daily = grid("SH", kDayMs, {}, {20240104, 20240105, 20240108});
    // The range covers ten calendar days, but bars come out for the three trading days alone, with
    // the weekend left out.
    EXPECT_EQ(daily.barTimes(at(20240101), at(20240110)),
              (std::vector<int64_t>{at(20240104), at(20240105), at(20240108)}));
    // A range whose end lies before its start gives no bars; the bounds are not swapped.
    EXPECT_TRUE(daily.barTimes(at(20240110), at(20240101)).empty());
    EXPECT_TRUE(daily.barTimes(at(20230101), at(20231231)).empty()) << "before the first trading day";

    se::BarTimeGrid twoHours = grid("SH", 2 * kHourMs, kStockSessions, {20240104, 20240105});
    // The range starts exactly on the 11:30 bar of the first day and includes it. It ends at
    // 13:53:20 on the second day, so that day's 15:00 bar is left out.
    EXPECT_EQ(twoHours.barTimes(at(20240104) + 41400000, at(20240105) + 50000000),
              (std::vector<int64_t>{at(20240104) + 41400000, at(20240104) + 54000000, at(20240105) + 41400000}));

    // A night session from 21:00 the evening before: the Monday's first bar ends on Friday at 21:01,
    // and an instant of Saturday 01:00 is sought in the Monday trading day.
    se::BarTimeGrid night = grid("SF", kMinuteMs, {{-10800000, -10680000}, {32400000, 32520000}},
                                 {20240104, 20240105, 20240108});
    ASSERT_TRUE(night.build());
    // No trading day holds Saturday 01:00. The cursor therefore moves on to index 2, the Monday,
    // whose night session began on Friday evening.
    night.seek(at(20240106) + kHourMs);
    EXPECT_EQ(night.dayCursor, 2u);
    // This is nine in the evening. Friday plus 21 hours equals the midnight after Friday less
    // 10800000, the night session's opening; the same offset taken from Monday's midnight would
    // fall on Sunday evening.
    const int64_t fridayNine = at(20240105) + 21 * kHourMs;
    // The range starts at the opening itself, yet only 21:01 is returned, as the futures market
    // has no bar at the open.
    EXPECT_EQ(night.barTimes(fridayNine, fridayNine + kMinuteMs), (std::vector<int64_t>{fridayNine + kMinuteMs}));
    se::BarTimeGrid empty = grid("SH", kDayMs, {}, {});
    // A calendar without days is no error for barTimes: the answer is simply empty.
    EXPECT_TRUE(empty.barTimes(0, at(20240110)).empty());
}

class SIDE_DATA_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    // Each test runs on a fixture object of its own, so it gets a new subscriber whose stored
    // values and query count owe nothing to earlier tests.
    void SetUp() override { cache().setQuoteSubscriber(m_quotes); }
    void TearDown() override {
        // The cache is shared by the process, so what this test attached and loaded is taken out
        // again; a table left behind could answer a later test that uses the same key. The error
        // code keeps a failed folder removal from throwing.
        cache().setQuoteSubscriber(nullptr);
        cache().clearFinancialCache();
        std::error_code ignored;
        std::filesystem::remove_all("../datadir", ignored);
    }
    static se::PythonCacheData& cache() { return *se::PythonCacheData::instance(); }
    static void writeFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void. A failure leaves the helper, not the calling test.
        ASSERT_TRUE(utils::FileHelper::write(path, text));
    }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
};

// NaN where the table has no value; a value otherwise.
std::vector<std::string> shown(const std::vector<double>& row) {
    std::vector<std::string> texts;
    for (const double value : row) texts.push_back(std::isnan(value) ? "NaN" : std::to_string(static_cast<int>(value)));
    return texts;
}

TEST_F(SIDE_DATA_TEST, FinancialValuesInForceAndOfTheReportPeriod) {
    // The subscriber takes the market before the code, whereas the lookups below take pairs of
    // code and market.
    m_quotes->storeFinancial("Balance", "cash", "SH", "600000", {{10, 100}, {20, 200}});
    Table inForce;
    // One field gives one row, in which the stocks follow one another with five times each. For
    // 600000 the value stored at 10 holds from 10 up to 20, where 200 takes over; time 5 precedes
    // both and stays NaN. 000001 has nothing stored, so its five places are NaN rather than
    // missing.
    cache().getFinancialData({{"600000", "SH"}, {"000001", "SZ"}}, {{"Balance", "cash"}}, {5, 10, 15, 20, 25}, "k1",
                             inForce);
    ASSERT_EQ(inForce.size(), 1u);
    EXPECT_EQ(shown(inForce[0]),
              (std::vector<std::string>{"NaN", "100", "100", "200", "200", "NaN", "NaN", "NaN", "NaN", "NaN"}));

    m_quotes->storeFinancial("Income", "profit", "SH", "600000", {{at(20210510), 7}});
    Table byReport;
    // The value is stored at 10 May, yet this lookup already gives it for 1 April, though not for
    // 31 March. The plain lookup above shows NaN before the stored time.
    cache().getFinancialDataWithReportTime({{"600000", "SH"}}, {{"Income", "profit"}}, {at(20210331), at(20210401)},
                                           "k2", byReport);
    ASSERT_EQ(byReport.size(), 1u);
    EXPECT_EQ(shown(byReport[0]), (std::vector<std::string>{"NaN", "7"}));

    // The second key dropped the first: asking for it again asks the quote subscriber again.
    const size_t queries = m_quotes->financialQueryCount();
    Table again;
    // The key alone finds the kept table. Only one date is asked for here, but the row comes back
    // with both earlier values, so a caller needs a different key whenever its stocks, fields or
    // dates change.
    cache().getFinancialDataWithReportTime({{"600000", "SH"}}, {{"Income", "profit"}}, {at(20210401)}, "k2", again);
    EXPECT_EQ(m_quotes->financialQueryCount(), queries);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(shown(again[0]), shown(byReport[0]));
    cache().getFinancialData({{"600000", "SH"}}, {{"Balance", "cash"}}, {5}, "k1", again);
    EXPECT_EQ(m_quotes->financialQueryCount(), queries + 1);

    // No dates: nothing asked, out untouched.
    Table untouched = {{1.0}};
    cache().getFinancialData({{"600000", "SH"}}, {{"Balance", "cash"}}, {}, "k3", untouched);
    EXPECT_EQ(untouched, (Table{{1.0}}));
    EXPECT_EQ(m_quotes->financialQueryCount(), queries + 1);
}

TEST_F(SIDE_DATA_TEST, ResetDropsTheShanghaiAndShenzhenFinancialTables) {
    Table out;
    // Nothing is stored for this stock, and that does not matter: the query count is what is
    // checked, not the values.
    cache().getFinancialData({{"600000", "SH"}}, {{"Balance", "cash"}}, {5}, "cash.600000.SH", out);
    cache().resetCache();
    const size_t queries = m_quotes->financialQueryCount();
    cache().getFinancialData({{"600000", "SH"}}, {{"Balance", "cash"}}, {5}, "cash.600000.SH", out);
    EXPECT_EQ(m_quotes->financialQueryCount(), queries + 1) << "the reset dropped the table";
    // This lookup adds the second query. The one after the reset must add none, so the total stays
    // at two; a table without values is kept like any other.
    cache().getFinancialData({{"IF2506", "IF"}}, {{"Balance", "cash"}}, {5}, "cash.IF2506.IF", out);
    cache().resetCache();
    cache().getFinancialData({{"IF2506", "IF"}}, {{"Balance", "cash"}}, {5}, "cash.IF2506.IF", out);
    EXPECT_EQ(m_quotes->financialQueryCount(), queries + 2) << "the reset kept the table";
}

TEST_F(SIDE_DATA_TEST, GrowthRatesAtTheChosenAnnouncementTime) {
    // Three times stand beside the three lines of the rate file. In a line, each code is followed
    // by its four rates, and a line may hold several codes.
    writeFile("../datadir/sollen/annTimeList.txt", "100,200,300,");
    writeFile("../datadir/sollen/historyAveGrowthRate.txt",
              "600000,1,2,3,4,000001,5,6,7,8,\n600000,9,9,9,9,\n600000,11,12,13,14,\n");
    // The tables are the process's: a due reload replaces what an earlier suite had loaded.
    writeFile("../datadir/sollen/update", "");
    const std::vector<std::string> codes = {"600000", "000001", "999999"};
    using Values = std::vector<std::vector<int>>;
    // The answer keeps the order and length of the requested codes, with an empty entry for a code
    // the chosen line lacks: 999999 is in no line, 000001 in the first one only.
    EXPECT_EQ(cache().getHistoryAveGrowthRate(codes, 50, 0), (Values{{1, 2, 3, 4}, {5, 6, 7, 8}, {}}));
    EXPECT_EQ(cache().getHistoryAveGrowthRate(codes, 250, 1), (Values{{1, 2, 3, 4}, {5, 6, 7, 8}, {}}));
    // Time 300, the last in the list, selects the last line, and so does 400 further down. The
    // times 50 and 250 are answered from the first line.
    EXPECT_EQ(cache().getHistoryAveGrowthRate(codes, 300, 1), (Values{{11, 12, 13, 14}, {}, {}}));
    // A due reload reads the files again and replaces the tables.
    writeFile("../datadir/sollen/update", "");
    EXPECT_EQ(cache().getHistoryAveGrowthRate(codes, 250, 0), (Values{{1, 2, 3, 4}, {5, 6, 7, 8}, {}}));
    // The lookup that reloads also removes the marker file, which is why the marker has to be
    // written anew for every reload.
    EXPECT_FALSE(std::filesystem::exists("../datadir/sollen/update"));
    EXPECT_EQ(cache().getHistoryAveGrowthRate(codes, 400, 0), (Values{{11, 12, 13, 14}, {}, {}}));
}

TEST_F(SIDE_DATA_TEST, TurnoverSeriesOfAPlainMarketAndCode) {
    // The entry without a colon is skipped, and the second entry for 1000 does not replace the
    // first, so 0.5 stays and 9 is ignored.
    writeFile("../datadir/TURN/SH/600000.DAT", "1000:0.5,2000:1.25,3000,1000:9,");
    writeFile("../datadir/TURN/SH/600001.DAT", "1000:0.5,2000:1.25");
    writeFile("../datadir/secret.DAT", "1:1,");
    std::map<int64_t, double> rates;
    cache().loadTurnOverData("SH", "600000", rates);
    EXPECT_EQ(rates, (std::map<int64_t, double>{{1000, 0.5}, {2000, 1.25}}));
    // An entry counts only once its closing comma is there, so 2000:1.25 at the end of this file
    // is left out. The map filled before is replaced, not added to, or 2000 would still be in it.
    cache().loadTurnOverData("SH", "600001", rates);
    EXPECT_EQ(rates, (std::map<int64_t, double>{{1000, 0.5}}));
    // The first two pairs would lead to secret.DAT if they were joined into a path, and its entry
    // 1:1 would then show in the map. A refused name leaves the map as it was.
    for (const auto& refused : std::vector<std::pair<std::string, std::string>>{
             {"..", "secret"}, {"SH", "../../secret"}, {"SH/..", "secret"}, {"", "600000"}, {"SH", "600000\\x"}}) {
        cache().loadTurnOverData(refused.first, refused.second, rates);
        EXPECT_EQ(rates, (std::map<int64_t, double>{{1000, 0.5}})) << refused.first << " " << refused.second;
    }
    // A missing file leaves the earlier series in the map too, so an unchanged map does not tell
    // the caller that data was found.
    cache().loadTurnOverData("SH", "missing", rates);
    EXPECT_EQ(rates.size(), 1u);
}

class EXTERNAL_DATA_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all("../datadir", ignored);
    }
    static void writeDataSet(const std::string& name, const std::string& content) {
        std::filesystem::create_directories("../datadir/ED");
        ASSERT_TRUE(utils::FileHelper::write("../datadir/ED/external_" + name + ".dat", content));
    }
    static std::string record(const char* market, const char* code, const char* dateOrString, const char* value) {
        // The quotes are written with a backslash because the record sits inside the JSON string
        // "data": parsing the outer object removes that layer, and each line is then a JSON object
        // of its own.
        return std::string("{\\\"market\\\":\\\"") + market + "\\\",\\\"code\\\":\\\"" + code +
               "\\\",\\\"dateOrstring\\\":\\\"" + dateOrString + "\\\",\\\"value\\\":\\\"" + value + "\\\"}";
    }
};

TEST_F(EXTERNAL_DATA_TEST, ReadersFindTheFirstMatchingRecord) {
    // Two records share market, code and date, and the first one decides. Its value "12abc" is
    // read as far as it is a number, giving 12.
    writeDataSet("kl", "{\"flag\":\"kline\",\"data\":\"" + record("SH", "600000", "20240102", "12abc") + "\\n\\n" +
                           record("SH", "600000", "20240102", "99") + "\\n" + record("SH", "600000", "2024-01-03", "3") +
                           "\"}");
    writeDataSet("one", "{\"flag\":\"single\",\"data\":\"" + record("SH", "600000", "text", "5.5") + "\\n" +
                            record("SZ", "000001", "other", "x") + "\"}");
    EXPECT_EQ(se::getExternalDataKline("kl", "SH", "600000", "20240102"), 12.0);
    // Dates are compared as text, so the stored "2024-01-03" does not answer for 20240103.
    EXPECT_EQ(se::getExternalDataKline("kl", "SH", "600000", "20240103"), -1.0);
    EXPECT_EQ(se::getExternalDataKline("one", "SH", "600000", "text"), -1.0);  // wrong flag
    EXPECT_EQ(se::getExternalDataSingleNumber("one", "SH", "600000"), 5.5);
    // The record exists but its value "x" is no number, which gives the same 0.0 as a missing
    // record. A caller cannot tell the two apart.
    EXPECT_EQ(se::getExternalDataSingleNumber("one", "SZ", "000001"), 0.0);
    // The string reader returns the dateOrstring field, not value: the answer is "other", not "x".
    EXPECT_EQ(se::getExternalDataSingleString("one", "SZ", "000001"), "other");
    EXPECT_EQ(se::getExternalDataSingleNumber("kl", "SH", "600000"), 0.0);
    EXPECT_EQ(se::getExternalDataSingleString("one", "SH", "600001"), "");
}

TEST_F(EXTERNAL_DATA_TEST, MissingBrokenAndRefusedDataSets) {
    // The unreadable line stands between two good records, to show that reading stops there:
    // record 1 is still found, record 2 is not.
    writeDataSet("broken", "{\"flag\":\"single\",\"data\":\"" + record("SH", "1", "a", "1") + "\\nnot json\\n" +
                               record("SH", "2", "b", "2") + "\"}");
    utils::ScopedLogCapture log(g_KDStdLogger);
    EXPECT_EQ(se::getExternalDataKline("missing", "SH", "600000", "20240102"), -1.0);
    EXPECT_EQ(se::getExternalDataSingleNumber("missing", "SH", "600000"), 0.0);
    EXPECT_EQ(se::getExternalDataSingleString("missing", "SH", "600000"), "");
    const auto opens = log.matching("CExternalDataFileManager::readData open file error : ../datadir/ED/external_missing.dat");
    // One message for each of the three calls, so a failed open is tried again every time instead
    // of being remembered.
    EXPECT_EQ(opens.size(), 3u);
    if (!opens.empty()) {
        EXPECT_EQ(opens[0].level, utils::LOG_ERROR);
    }
    EXPECT_EQ(se::getExternalDataSingleNumber("broken", "SH", "1"), 1.0);
    EXPECT_EQ(se::getExternalDataSingleNumber("broken", "SH", "2"), 0.0);
    // Two lookups give two parse errors, so the file is read anew for each of them, even when the
    // record sought stands before the broken line.
    EXPECT_EQ(log.matching("CExternalDataFileManager::readData parse json error").size(), 2u);

    log.clear();
    std::vector<std::string> datas;
    // The name with a zero byte needs its explicit length; built from the plain literal it would
    // end at the zero and become the ordinary name "a".
    for (const std::string& name : std::vector<std::string>{"../x", "a/b", "a\\b", std::string("a\0b", 3), ""}) {
        EXPECT_FALSE(se::CExternalDataFileManager::readData(name, datas)) << name;
        EXPECT_FALSE(se::CExternalDataFileManager::writeData(name, {"single"})) << name;
        EXPECT_FALSE(se::CExternalDataFileManager::removeData(name)) << name;
        EXPECT_FALSE(se::CExternalDataFileManager::renameData("broken", name)) << name;
    }
    // Five names times four operations make 20 refusals. In the rename the source exists and the
    // new name is the refused one, so that side is checked as well.
    EXPECT_EQ(log.matching("CExternalDataFileManager: refused data set name").size(), 20u);
    EXPECT_FALSE(std::filesystem::exists("../datadir/x.dat"));
    EXPECT_FALSE(std::filesystem::exists("../datadir/external_x.dat"));
}

TEST_F(EXTERNAL_DATA_TEST, WrittenDataReadsBackAndFilesAreRenamedAndRemoved) {
    // The first entry is the flag; each further one holds market, code, date and value on four
    // lines. "too\nfew" has two lines and does not come back, though the write still reports
    // success.
    const std::vector<std::string> written = {"kline", "SH\n600000\n20240102\n1.5", "too\nfew", "SZ\n000001\n20240103\n2"};
    ASSERT_TRUE(se::CExternalDataFileManager::writeData("w", written));
    std::vector<std::string> read;
    ASSERT_TRUE(se::CExternalDataFileManager::readData("w", read));
    EXPECT_EQ(read, (std::vector<std::string>{"kline", "SH\n600000\n20240102\n1.5", "SZ\n000001\n20240103\n2"}));
    EXPECT_EQ(se::getExternalDataKline("w", "SZ", "000001", "20240103"), 2.0);
    // Without any entry there is not even a flag to write. The refusal leaves the earlier file
    // alone, as the value read after the rename shows.
    EXPECT_FALSE(se::CExternalDataFileManager::writeData("w", {}));

    EXPECT_TRUE(se::CExternalDataFileManager::renameData("w", "v"));
    EXPECT_EQ(se::getExternalDataKline("v", "SH", "600000", "20240102"), 1.5);
    EXPECT_TRUE(se::CExternalDataFileManager::removeData("v"));
    EXPECT_FALSE(std::filesystem::exists("../datadir/ED/external_v.dat"));
    EXPECT_TRUE(se::CExternalDataFileManager::removeData("v")) << "a file that is gone is no error";
}

}  // namespace
