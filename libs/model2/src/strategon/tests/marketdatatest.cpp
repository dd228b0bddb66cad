// ContextInfo.get_market_data and the tick dicts it hands out: the time helpers that address bars,
// the record converters, and whole calls on a daily strategy over the shared recording quote
// subscriber.
#include "enginetest.h"
#include "loadedstrategies.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/strategon.h"
#include "python/tickdicts.h"
#include "quoter/KLineData.h"
#include "quoter/LevelThousandData.h"
#include "quoter/QuoterAllData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

// Each macro names both a suite and, for two of them, a fixture class, so it must expand to a
// single identifier that TEST_F and the class definition share.
#define MARKET_DATA_TEST KD_ENGINE_SUITE(MarketData)
#define MARKET_DATA_TIMES_TEST KD_ENGINE_SUITE(MarketDataTimes)
#define TICK_DICTS_TEST KD_ENGINE_SUITE(TickDicts)

namespace {

// All times here are int64_t milliseconds. A day is 86400000, and the longer periods used below,
// such as 2592000000, no longer fit in 32 bits.
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kHourMs = 3600000;
constexpr int64_t kDayMs = 86400000;
// Written out as numbers, this midnight and the next pin the text and date conversions to UTC+8; a
// value taken from localDate would merely follow whatever utils does.
constexpr int64_t kMidnight20240315 = 1710432000000;  // 2024-03-15 00:00 in UTC+8, a Friday
constexpr int64_t kMonday = 1765728000000;            // 2025-12-15 00:00 in UTC+8

using Bars = std::map<std::string, std::map<std::string, double>>;  // bar key -> field -> value
using Result = std::map<std::string, Bars>;                          // stock -> bars
using Lines = LoadedStrategies::Lines;

// Takes the date as a yyyymmdd integer, so 20240229 is 29 February 2024, and gives its midnight
// because the time part is 0.
int64_t localDate(int date) { return utils::timeToMilliseconds(date, 0); }

// Builds a tick from running totals, not from the trades of one interval. The price follows from
// the volume, so 3100 gives 13.1 and ticks with different volumes can be told apart.
std::shared_ptr<quoter::QuoterAllData> tick(int64_t time, int64_t volume, double amount, int64_t transactions) {
    auto t = std::make_shared<quoter::QuoterAllData>(time);
    t->lastPrice = 10.0 + static_cast<double>(volume) / 1000.0;
    t->volume = volume;
    t->amount = amount;
    t->transactionNum = transactions;
    // Same number as volume on purpose: the converter turns volume into a difference but passes
    // pvolume through, and equal inputs make the two outcomes easy to compare.
    t->pvolume = volume;
    // Five levels a side, moving away from the spread: asks 10.10 to 10.14 with volumes 100 to
    // 500, bids 10.00 down to 9.96 with volumes 200 to 1000.
    for (int i = 0; i < 5; ++i) {
        t->askPrice[i] = 10.1 + i / 100.0;
        t->bidPrice[i] = 10.0 - i / 100.0;
        t->askVol[i] = 100 * (i + 1);
        t->bidVol[i] = 200 * (i + 1);
    }
    return t;
}

// All four prices are equal, so the close alone identifies a bar in the expected results.
std::shared_ptr<quoter::KLineData> bar(int64_t time, double close) {
    auto b = std::make_shared<quoter::KLineData>(time);
    b->open = b->high = b->low = b->close = close;
    b->volume = 100;
    return b;
}

// Digits after the dot count as whole milliseconds, not as a decimal fraction: ".5" adds 5 ms and
// ".250" adds 250 ms. They may also follow a bare date, as in "20240315.7", which is midnight plus
// 7 ms. An empty text gives 0.
TEST(MARKET_DATA_TIMES_TEST, DateTimeTextsAreLocalTimes) {
    const struct {
        const char* text;
        int64_t expected;
    } cases[] = {{"", 0},
                 {"20240315", kMidnight20240315},
                 {"20240315093000", kMidnight20240315 + 9 * kHourMs + 30 * kMinuteMs},
                 {"20240315093000.5", kMidnight20240315 + 9 * kHourMs + 30 * kMinuteMs + 5},
                 {"20240315093000.250", kMidnight20240315 + 9 * kHourMs + 30 * kMinuteMs + 250},
                 {"20240315.7", kMidnight20240315 + 7},
                 {"2024031", utils::timeToMilliseconds(2024031, 0)}};  // up to eight characters: a date
    for (const auto& c : cases) EXPECT_EQ(se::parseDateTimeText(c.text), c.expected) << c.text;
    // Texts that are no times give some time tag, never a crash.
    for (const char* text : {"abc", "2024031509300099999999999999", "99999999999999999999"}) se::parseDateTimeText(text);
}

// Checks alignToPeriodBar on a bare ContextInfo, with no strategy loaded. The one thing it is
// given is the quote subscriber, which supplies the bar offsets of a market as milliseconds from
// midnight.
TEST(MARKET_DATA_TIMES_TEST, TimesAlignToTheBarsOfTheirPeriod) {
    auto quotes = std::make_shared<RecordingQuoteSub>();
    std::vector<int64_t> minutes;  // unsorted on purpose: the alignment sorts them
    // Two sessions of 120 minute bars, 09:31 to 11:30 and 13:01 to 15:00. A bar carries its
    // closing minute, which is why there is an offset at 11:30 but none at 09:30 or 13:00.
    for (int64_t m = 13 * 60 + 1; m <= 15 * 60; ++m) minutes.push_back(m * kMinuteMs);
    for (int64_t m = 9 * 60 + 31; m <= 11 * 60 + 30; ++m) minutes.push_back(m * kMinuteMs);
    quotes->setBarOffsets("SH", kMinuteMs, minutes);
    // The last night bar is registered at 23:59:59 instead of 24:00, so 23:30 first lands on that
    // offset and is then rounded up to the next midnight, the expected day + kDayMs.
    quotes->setBarOffsets("XN", kHourMs, {22 * kHourMs, 23 * kHourMs, kDayMs - 1000});  // night hours
    se::ContextInfo context;
    context.quote_subscriber.set(quotes);
    const int64_t day = kMidnight20240315;
    // Within a session a time moves forward to the next offset, 09:30:30 to 09:31, and a time
    // already on an offset stays. In the lunch gap it moves back: 12:00 gives 11:30, not 13:01.
    // The long periods are nominal lengths of 30, 90, 180 and 365 days that select a calendar
    // rule; nothing is divided by them, so February 2024 ends on the 29th and February 2023 on the
    // 28th.
    const struct {
        const char* market;
        int64_t time;
        int64_t period;
        int64_t expected;
    } cases[] = {
        {"SH", day + 9 * kHourMs + 30 * kMinuteMs + 30000, kMinuteMs, day + (9 * 60 + 31) * kMinuteMs},
        {"SH", day + 10 * kHourMs, kMinuteMs, day + 10 * kHourMs},
        {"SH", day + 8 * kHourMs, kMinuteMs, day + (9 * 60 + 31) * kMinuteMs},  // before the first bar
        {"SH", day + 12 * kHourMs, kMinuteMs, day + (11 * 60 + 30) * kMinuteMs},  // lunch: the bar before
        {"SH", day + 15 * kHourMs + 30 * kMinuteMs, kMinuteMs, day + 15 * kHourMs},  // after the close
        {"XN", day + 23 * kHourMs + 30 * kMinuteMs, kHourMs, day + kDayMs},  // 23:59:59 closes at midnight
        {"SH", day + 10 * kHourMs + 5, 0, day + 10 * kHourMs + 5},           // ticks: no bar offsets
        {"SH", day + 10 * kHourMs, kDayMs, day},
        {"SHFE", day + 20 * kHourMs, kDayMs, day},
        {"SHFE", day + 21 * kHourMs + 30 * kMinuteMs, kDayMs, day + kDayMs},  // the night opens the next day
        {"INE", day + 22 * kHourMs, kDayMs, day + kDayMs},
        {"SH", day + 22 * kHourMs, kDayMs, day},
        // A week is stamped on its Friday 16:00, Monday to Sunday.
        {"SH", day - 2 * kDayMs + 10 * kHourMs, 7 * kDayMs, day + 16 * kHourMs},  // Wednesday
        {"SH", day + 2 * kDayMs + 12 * kHourMs, 7 * kDayMs, day + 16 * kHourMs},  // Sunday
        {"SH", day + 3 * kDayMs, 7 * kDayMs, day + 7 * kDayMs + 16 * kHourMs},    // next Monday
        // Months, quarters, half-years and years on their last day at midnight.
        {"SH", localDate(20240210) + kHourMs, 2592000000, localDate(20240229)},
        {"SH", localDate(20230210), 2592000000, localDate(20230228)},
        {"SH", localDate(20241231) + 23 * kHourMs, 2592000000, localDate(20241231)},
        {"SH", localDate(20240505), 7776000000, localDate(20240630)},
        {"SH", localDate(20240101), 7776000000, localDate(20240331)},
        {"SH", localDate(20240630) + 23 * kHourMs, 15552000000, localDate(20240630)},
        {"SH", localDate(20240701), 15552000000, localDate(20241231)},
        {"SH", localDate(20240315), 31536000000, localDate(20241231)},
        {"SH", day + 10 * kHourMs, 2 * kDayMs, day + 10 * kHourMs},  // no such period: the time itself
    };
    // EXPECT instead of ASSERT lets the remaining rows run after a mismatch, and the streamed
    // market, time and period say which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(context.alignToPeriodBar(c.market, c.time, c.period), c.expected)
            << c.market << " " << utils::millisecondsToTime(c.time) << " period " << c.period;
}

class TICK_DICTS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
};

// The converter reports what was traded since the previous tick. From totals 3100 to 3400 the
// volume is 300, from 32054 to 35159 the amount is 3105, and from 2 to 3 transactions the count is
// 1.
TEST_F(TICK_DICTS_TEST, TickDictsCarryDifferencesToThePreviousTick) {
    // In the third row the totals fall from 3400 to 200, and the result is held at 0 instead of
    // going negative. In the last row the previous count 0x100000003 keeps just its low 32 bits,
    // which are 3, so 5 - 3 gives 2.
    const struct {
        std::shared_ptr<quoter::QuoterAllData> current, previous;
        int64_t volume;
        double amount;
        int64_t transactions;
    } cases[] = {
        {tick(1000, 3100, 32054.0, 2), std::make_shared<quoter::QuoterAllData>(), 3100, 32054.0, 2},  // first tick
        {tick(4000, 3400, 35159.0, 3), tick(1000, 3100, 32054.0, 2), 300, 3105.0, 1},
        {tick(7000, 200, 2000.0, 1), tick(4000, 3400, 35159.0, 3), 0, 0.0, 0},  // a new day's totals
        {tick(7000, 3400, 35159.0, 5), tick(4000, 3400, 35159.0, 0x100000003LL), 0, 0.0, 2},  // counted in 32 bits
    };
    // The dicts are created, read and destroyed inside the lambda, so no Python object outlives
    // the call on the work thread. Capturing by reference relies on onWork returning after the
    // lambda has finished.
    onWork([&] {
        for (const auto& c : cases) {
            py::dict dict;
            se::tickDataToDict(dict, c.current, c.previous);
            EXPECT_EQ(dict["volume"].cast<int64_t>(), c.volume) << c.current->time;
            EXPECT_EQ(dict["amount"].cast<double>(), c.amount) << c.current->time;
            EXPECT_EQ(dict["transactionNum"].cast<int64_t>(), c.transactions) << c.current->time;
            // From here on the fields are copied from the current tick as they are; only volume,
            // amount and transactionNum depend on the previous one.
            EXPECT_EQ(dict["pvolume"].cast<int64_t>(), c.current->pvolume);
            EXPECT_EQ(dict["lastPrice"].cast<double>(), c.current->lastPrice);
            EXPECT_EQ(dict["askVol"].cast<std::vector<int64_t>>(), (std::vector<int64_t>{100, 200, 300, 400, 500}));
            EXPECT_EQ(dict["bidPrice"].cast<std::vector<double>>()[4], c.current->bidPrice[4]);
        }
        py::dict first;
        se::tickDataToDict(first, cases[0].current, cases[0].previous);
        std::vector<std::string> keys;
        // Python dicts iterate in insertion order, so comparing the vectors checks the order of
        // the 17 keys as well as their names. Adding or moving a field in the converter changes
        // this list.
        for (const auto& item : first) keys.push_back(item.first.cast<std::string>());
        EXPECT_EQ(keys, (std::vector<std::string>{"lastPrice", "amount", "volume", "pvolume", "openInt", "stockStatus",
                                                  "lastSettlementPrice", "open", "high", "low", "settlementPrice",
                                                  "lastClose", "transactionNum", "askPrice", "bidPrice", "askVol",
                                                  "bidVol"}));
        // A null previous tick differs from a default-constructed one: the empty tick in the first
        // row above still yields a full dict holding the whole totals, whereas null leaves the
        // dict untouched.
        py::dict none;
        se::tickDataToDict(none, cases[1].current, nullptr);
        EXPECT_EQ(py::len(none), 0u) << "without the previous tick nothing is set";
    });
}

// Bids are given with fewer than ten levels and asks with more, so one conversion covers both the
// padding and the cut.
TEST_F(TICK_DICTS_TEST, DepthDictsHoldAtMostTenLevelsASide) {
    auto depth = std::make_shared<quoter::LevelThousandData>(1000);
    depth->bidPrice = {9.99, 9.98, 9.97};
    depth->bidVolume = {10, 20};  // one volume short
    // Twelve ask levels, volumes 100 to 111. After the cut to ten the last volume is 109, which
    // shows that the levels nearest the spread are the ones kept.
    for (int i = 0; i < 12; ++i) {
        depth->offPrice.push_back(10.0 + i / 100.0);
        depth->offVolume.push_back(100 + i);
    }
    onWork([&] {
        py::dict dict;
        se::thousandDataToDict(dict, depth, std::make_shared<quoter::LevelThousandData>());
        EXPECT_EQ(dict["bidPrice"].cast<std::vector<double>>(), (std::vector<double>{9.99, 9.98, 9.97}));
        // The price list sets the number of levels; the volume missing for 9.97 is filled with 0,
        // so prices and volumes stay the same length.
        EXPECT_EQ(dict["bidVol"].cast<std::vector<int>>(), (std::vector<int>{10, 20, 0}));
        EXPECT_EQ(dict["askPrice"].cast<std::vector<double>>().size(), 10u);
        EXPECT_EQ(dict["askVol"].cast<std::vector<int>>().back(), 109);
        // As with ticks, a null previous record leaves the dict empty even though the current
        // depth is complete.
        py::dict none;
        se::thousandDataToDict(none, depth, nullptr);
        EXPECT_EQ(py::len(none), 0u);
    });
}

// A Python expression of a strategy's script, evaluated on the work thread when cast.
struct Expression {
    // A reference, so an Expression must not outlive its strategy; the tests use each one as a
    // temporary within a single statement.
    se::Strategon& strategy;
    std::string text;
    template <class T>
    T cast() const {
        // Nothing is evaluated until this point, and each cast runs the text again. An expression
        // that calls get_market_data therefore makes a fresh call per cast.
        return evalInScript<T>(strategy, text);
    }
};

int g_code = 0;  // the cache lives as long as the process: each test reads series of codes of its own

class MARKET_DATA_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // Gives each test a strategy with five daily bars, Monday to Friday, the last one current.
    // setBars comes last because it reaches the context through m_strategy, which must be loaded
    // by then.
    void SetUp() override {
        m_quotes->answerWithStored();
        for (int i = 0; i < 5; ++i) m_days.push_back(kMonday + i * kDayMs);  // 2025-12-15 to 2025-12-19
        m_quotes->setTradingDates("SH", m_days);
        m_strategy = m_strategies.load(testRunParam("market_data"), kRaisedHelperSource, m_quotes);  // daily
        m_code = "M" + std::to_string(++g_code);
        setBars(m_days, 4);
    }

    se::ContextInfo& context() { return m_strategy->getContextInfo(); }

    // Replaces the bar calendar of the strategy. current is a zero-based index into bars, so
    // setBars(m_days, 2) makes 2025-12-17 current, and it has to be below bars.size(). The fields
    // are written on the work thread, where the script calls read them.
    void setBars(const std::vector<int64_t>& bars, int current) {
        onWork([&] {
            context().bar_timetags = bars;
            context().time_tick_size.set(static_cast<int>(bars.size()));
            context().current_bar.set(current);
            context().request_start = 1;  // the main request reaches every bar
            context().request_end = se::calendar::kCachedHistoryEnd;
        });
    }

    // Daily bars of the stock on the days, closing at 10, 11, ...
    void storeDays(const std::string& market, const std::string& code, const std::vector<int64_t>& days) {
        // Closes follow the position in the list, not the date: the first day passed closes at 10
        // whichever day it is. With all of m_days, 2025-12-17 is third and closes at 12.
        quoter::QuoterRecords bars;
        for (size_t i = 0; i < days.size(); ++i) bars.push_back(bar(days[i], 10.0 + static_cast<double>(i)));
        m_quotes->store({market, code, 3001, kDayMs}, bars);
    }

    // call is the argument list as Python source, parentheses included. The cast to nested maps of
    // doubles suits numeric fields only; 'quoter' values are dicts and have to be read through
    // Expression.
    Result kline(const std::string& call) { return evalInScript<Result>(*m_strategy, "C.get_market_data" + call); }
    std::string stock(const std::string& market) const { return m_code + "." + market; }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    // Members are destroyed in reverse order, so m_strategy gives up its share before m_strategies
    // goes, and the quote subscriber goes after both.
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
    std::string m_code;
    std::vector<int64_t> m_days;
};

// Each row completes the same call with another tail of arguments. Closes of 10 to 14 on the five
// days make the expected values readable as positions: 12.0 is the third bar.
TEST_F(MARKET_DATA_TEST, BarRangesFollowStartEndAndCount) {
    storeDays("SH", m_code, m_days);
    const std::string s = stock("SH");
    const std::string list = "(['close'], ['" + s + "'], ";
    // The current bar is moved to the middle so that stopping at it can be told from stopping at
    // the end of the data: bars of the 18th and 19th exist and must stay out unless an end date
    // asks for them.
    setBars(m_days, 2);  // the current bar is 2025-12-17
    const struct {
        const char* range;  // start, end, skip_paused, period, dividend type, count
        Bars expected;
    } cases[] = {
        {"'', '', True, 'follow', 'follow', -1", {{"20251217", {{"close", 12.0}}}}},  // only the current bar
        {"'', '', False, '1d', 'none', 2", {{"20251216", {{"close", 11.0}}}, {"20251217", {{"close", 12.0}}}}},
        // An end date includes its midnight bar (and the end, not the current bar, bounds the call).
        {"'', '20251218', False, '1d', 'follow', -1",
         {{"20251215", {{"close", 10.0}}},
          {"20251216", {{"close", 11.0}}},
          {"20251217", {{"close", 12.0}}},
          {"20251218", {{"close", 13.0}}}}},
        // Count 0 with a start: every bar from the start to the current one.
        {"'20251216', '', False, 'follow', 'follow', 0",
         {{"20251216", {{"close", 11.0}}}, {"20251217", {{"close", 12.0}}}}},
        {"'20251220', '', False, 'follow', 'follow', 0", {}},  // a start after every bar
    };
    for (const auto& c : cases) {
        const Result result = kline(list + c.range + ")");
        // The stock keeps its entry even when no bar matches, as in the row with a start of
        // 20251220. ASSERT guards the at() below, which would throw on a missing key.
        ASSERT_EQ(result.count(s), 1u) << c.range;
        EXPECT_EQ(result.at(s), c.expected) << c.range;
    }
}

TEST_F(MARKET_DATA_TEST, ADailyCommodityFutureReadsUpToTheNightSessionOfItsBarDay) {
    storeDays("SHFE", m_code, m_days);
    // The context's own market is switched too, not just the stock's, since the call takes its end
    // from the strategy's bar day and that day ends at 20:59:59.999 for a market with a night
    // session.
    onWork([&] { context().market = "SHFE"; });
    setBars(m_days, 2);
    const std::string s = stock("SHFE");
    const Result result = kline("(['close'], ['" + s + "'], '', '', False, '1d', 'none', -1)");
    // A 1d bar time from 21:00 on belongs to the next day in SHFE, so an end of 23:59:59.999 would
    // reach 2025-12-18 with its close of 13.0. The map comparison fails on such an extra bar.
    EXPECT_EQ(result.at(s), (Bars{{"20251217", {{"close", 12.0}}}}))
        << "the end of the bar day is 20:59:59.999: a later bound would align to the next day";
}

// Two stocks share a call, and the one listed first has bars for two days only. The second must
// still get its five, so a bound lowered for one stock must not carry over to the next.
TEST_F(MARKET_DATA_TEST, EachStockStartsFromTheBoundOfTheCall) {
    // Markets of their own, so that no other test's pushes move their newest times.
    const std::string early = "XEA" + std::to_string(g_code);
    const std::string late = "XEB" + std::to_string(g_code);
    storeDays(early, m_code, {m_days[0], m_days[1]});
    storeDays(late, m_code, m_days);
    const std::string call = "'', '20251219', False, '1d', 'none', -1)";
    const std::string lateStock = stock(late);
    const Result alone = kline("(['close'], ['" + lateStock + "'], " + call);
    const Result both = kline("(['close'], ['" + stock(early) + "', '" + lateStock + "'], " + call);
    // Checked before the comparison, because two equally shortened results would otherwise pass as
    // equal.
    ASSERT_EQ(alone.at(lateStock).size(), 5u);
    EXPECT_EQ(both.at(lateStock), alone.at(lateStock)) << "the other market's lag cut this stock's bars";
    EXPECT_EQ(both.at(stock(early)).size(), 2u);
}

// Covers two kinds of refusal: an invalid period gives an empty dict for the whole call, while an
// unsupported field ends the call but leaves the stocks already read in the result.
TEST_F(MARKET_DATA_TEST, ArgumentErrorsAreReportedAndKeepWhatWasRead) {
    storeDays("SH", m_code, m_days);
    const std::string empty = "E" + m_code + ".SH";  // requested, without bars
    // The period is case sensitive: 'TICK' is refused here, while 'tick' is accepted in the tick
    // tests below. Comparing with {} inside Python needs no conversion of the result.
    EXPECT_TRUE(evalInScript<bool>(*m_strategy,
                                   "C.get_market_data(['close'], ['" + stock("SH") +
                                       "'], '', '', True, 'TICK', 'none', -1) == {}"));
    EXPECT_TRUE(evalInScript<bool>(*m_strategy,
                                   "C.get_market_data(['close'], ['" + stock("SH") +
                                       "'], '', '', True, 'EXTTICK', 'none', -1) == {}"));
    // The stock without bars comes first and raises no error for 'openInterest'; the field is
    // refused at the stock that has bars. Hence one field message and one empty entry, although
    // 'close' could have been read for the second stock.
    const Result result =
        kline("(['close', 'openInterest'], ['" + empty + "', '" + stock("SH") + "'], '', '', False, '1d', 'none', -1)");
    EXPECT_EQ(result, (Result{{empty, {}}})) << "the stock before the refused field stays, the stock is dropped";

    const std::string field = "获取K线数据的时候,不支持'openInterest'数据字段";
    // The whole list is compared, so each failing call must leave exactly one message, in call
    // order.
    EXPECT_EQ(m_strategies.messages(), (Lines{{23, "TICK:invalid getMarketData function argument!"},
                                              {23, "EXTTICK:invalid getMarketData function argument!"},
                                              {23, field}}));
    const Lines output = m_strategies.output();
    ASSERT_FALSE(output.empty());
    // The output line carries a prefix that the message above lacks. Just the last line is
    // compared, so earlier output does not matter.
    EXPECT_EQ(output.back(), (Lines::value_type{2, "[系统]ERROR" + field}));
}

// Ticks are read as bars keyed by their time, with the converted dict under 'quoter'. The test
// goes on to check that these dicts are cached and shared, then how a time without a tick and a
// refused field are handled.
TEST_F(MARKET_DATA_TEST, TickBarsHoldTheTickDictsOfTheirTimes) {
    const int64_t open = m_days[4] + 9 * kHourMs + 30 * kMinuteMs;
    const std::string other = "T" + m_code;
    m_quotes->store({"SH", m_code, 3000, 0},
                    {tick(open, 3100, 32054.0, 2), tick(open + 3000, 3400, 35159.0, 3), tick(open + 6000, 200, 900.0, 4)});
    m_quotes->store({"SZ", other, 3000, 0}, {tick(open, 500, 5000.0, 1)});
    // ticks is a lambda so that later expressions can repeat the read, while s keeps the dicts of
    // the first read for comparison by identity.
    execInScript(*m_strategy,
                 "ticks = lambda: C.get_market_data(['quoter'], ['" + stock("SH") + "', '" + other +
                     ".SZ'], '', '20251219150000', False, 'tick', 'none', -1)\n"
                 "first = ticks()\n"
                 "s = first['" + stock("SH") + "']\n");
    const auto eval = [&](const std::string& expression) { return Expression{*m_strategy, expression}; };
    EXPECT_EQ(eval("sorted(s)").cast<std::vector<std::string>>(),
              (std::vector<std::string>{"20251219 09:30:00", "20251219 09:30:03", "20251219 09:30:06"}));
    using Totals = std::vector<std::pair<int64_t, double>>;
    // The third tick falls from 3400 to 200 in volume and from 35159 to 900 in amount, so both
    // differences are held at 0.
    EXPECT_EQ(eval("[(d['quoter']['volume'], d['quoter']['amount']) for k, d in sorted(s.items())]").cast<Totals>(),
              (Totals{{3100, 32054.0}, {300, 3105.0}, {0, 0.0}}))
        << "the first tick carries its own totals, a fall in the totals gives 0";
    // Python's "is" compares objects, not contents: rebuilding equal dicts on the second read
    // would fail here.
    EXPECT_TRUE(eval("all(ticks()['" + stock("SH") + "'][k]['quoter'] is s[k]['quoter'] for k in s)").cast<bool>())
        << "a second read hands out the same dicts";
    EXPECT_EQ(eval("len(first['" + other + ".SZ'])").cast<int>(), 1);

    // A bar whose time has no tick gets the newest tick dict, not the one before it.
    onWork([&] {
        // Index 2 lies between 09:30:03 and 09:30:06, so the time list stays sorted but now holds
        // four times for three ticks. The added time has milliseconds, which then show up in its
        // key as ".500".
        std::vector<int64_t>& list = context().market_timetags["tick_" + stock("SH")];
        list.insert(list.begin() + 2, open + 4500);
    });
    EXPECT_TRUE(
        eval("ticks()['" + stock("SH") + "']['20251219 09:30:04.500']['quoter'] is s['20251219 09:30:06']['quoter']")
            .cast<bool>());

    // "close" is no tick field: each stock is reported and left empty.
    using Sizes = std::map<std::string, size_t>;
    // Unlike the daily read, a refused field does not end the call here: both stocks stay in the
    // result with no entries, and the error is reported once for each.
    EXPECT_EQ(eval("{k: len(v) for k, v in C.get_market_data(['close'], ['" + stock("SH") + "', '" + other +
                   ".SZ'], '', '20251219150000', False, 'tick', 'none', -1).items()}")
                  .cast<Sizes>(),
              (Sizes{{stock("SH"), 0}, {other + ".SZ", 0}}));
    const std::string refused = "[系统]ERROR获取分笔数据的时候,不支持'close'数据字段";
    // For ticks the message itself already carries the prefix, so the same text is expected in
    // both lists. Comparing whole lists also proves that the earlier reads reported nothing.
    EXPECT_EQ(m_strategies.messages(), (Lines{{23, refused}, {23, refused}}));
    EXPECT_EQ(m_strategies.output(), (Lines{{2, refused}, {2, refused}}));
}

// Follows the tick dicts from the script call that fills tick_series, through getHistoryTickDicts,
// to stop(), which has to empty the series again.
TEST_F(MARKET_DATA_TEST, HistoryTickDictsAndTheStopDropsTheDicts) {
    const int64_t open = m_days[4] + 9 * kHourMs + 30 * kMinuteMs;
    m_quotes->store({"SH", m_code, 3000, 0}, {tick(open, 3100, 32054.0, 2), tick(open + 3000, 3400, 35159.0, 3)});
    execInScript(*m_strategy, "C.get_market_data(['quoter'], ['" + stock("SH") +
                                  "'], '', '20251219150000', False, 'tick', 'none', -1)\n");
    // Only plain integers leave the work thread; both Python lists are destroyed there when the
    // lambda returns.
    const std::vector<int64_t> volumes = onWork<std::vector<int64_t>>([&] {
        py::list out;
        // The range -3 to 10 reaches past both ends of a two-tick list and is clipped to it,
        // giving volumes 3100 and 300 instead of an error.
        context().getHistoryTickDicts(out, "SH", m_code, "quoter", -3, 10);  // clipped to the list
        std::vector<int64_t> read;
        for (const auto& dict : out) read.push_back(dict["volume"].cast<int64_t>());
        py::list refused;
        context().getHistoryTickDicts(refused, "SH", m_code, "close", 0, 1);
        // The third number is a length, not a volume: 0 means that the unsupported field "close"
        // added nothing to the list.
        read.push_back(static_cast<int64_t>(py::len(refused)));
        return read;
    });
    EXPECT_EQ(volumes, (std::vector<int64_t>{3100, 300, 0}));
    // Without this check the one after stop() would also pass if the series had never been filled.
    EXPECT_FALSE(onWork<bool>([&] { return context().tick_series.empty(); }));
    // Stopping runs on the work thread as well, because dropping the series releases the Python
    // dicts it holds.
    onWork([&] { m_strategy->stop(); });
    EXPECT_TRUE(onWork<bool>([&] { return context().tick_series.empty(); }));
}

}  // namespace
