// The context's bar time lists (stock, market and union lists, prepareStocks) and the calendar
// reads built on them (get_trading_dates, get_divid_factors), on the shared recording quote
// subscriber.
#include "enginelog.h"
#include "enginetest.h"
#include "loadedstrategies.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/strategon.h"
#include "quoter/DividendRecord.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Checks the time lists a strategy's context keeps in market_timetags, under keys such as 1m_SH,
// and the script calls that read dates and dividend factors. The fixture fills a recording quote
// subscriber with a calendar and bar offsets, then loads a strategy on it; a test stores its
// records before it asks for a list. Work on the context goes through onWork, which hands the
// result back to the test thread, while script calls go through eval. Reads that stop at the
// current bar depend on bar_timetags and current_bar, so tests set the two together.
#define TIME_TAGS_TEST KD_ENGINE_SUITE(TimeTags)
#define TIME_TAG_KEYS_TEST KD_ENGINE_SUITE(TimeTagKeys)

namespace {

using Period = std::pair<int64_t, std::string>;
using Texts = std::vector<std::string>;

constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kDayMs = 86400000;
constexpr int64_t kDay1 = 1765987200000;  // 2025-12-18 00:00 in UTC+8
constexpr int64_t kDay2 = kDay1 + kDayMs;  // 2025-12-19
// Three days are added, not one, to step over the weekend: Friday the 19th plus three days is
// Monday the 22nd.
constexpr int64_t kDay3 = kDay2 + 3 * kDayMs;  // 2025-12-22, a Monday
// A period is a length in milliseconds and a name, and the two are used separately: the name goes
// into the list's key, so {60000, "1m"} and {60000, "realtime"} have different lists although the
// length is the same.
const Period kOneMinute{kMinuteMs, "1m"};
const Period kOneDay{kDayMs, "1d"};

// 09:31 to 11:30 and 13:01 to 15:00: the 240 minute bars of a stock market's day.
std::vector<int64_t> minuteOffsets() {
    std::vector<int64_t> offsets;
    // Both ends are included: minutes 571 to 690 give 120 bars and minutes 781 to 900 give 120
    // more. A bar is stamped with the minute it ends in, so 09:30 and 13:00 are not among them.
    for (int64_t m = 9 * 60 + 31; m <= 11 * 60 + 30; ++m) offsets.push_back(m * kMinuteMs);
    for (int64_t m = 13 * 60 + 1; m <= 15 * 60; ++m) offsets.push_back(m * kMinuteMs);
    return offsets;
}

std::shared_ptr<quoter::QuoterBase> record(int metaId, int64_t time) {
    // The record class has to fit the series it is stored under: id 3000 takes QuoterAllData and
    // the other ids used here take KLineData. A record carries just its time, as the tests compare
    // times.
    if (metaId == 3000) return std::make_shared<quoter::QuoterAllData>(time);
    return std::make_shared<quoter::KLineData>(time);
}

// Interest, dr and the time vary between actions; the other values are fixed and differ from one
// another, so a swapped position in the script's factor list shows up.
std::shared_ptr<quoter::DividendRecord> action(int64_t time, double interest, double dr) {
    auto r = std::make_shared<quoter::DividendRecord>();
    r->time = time;
    r->interest = interest;
    r->stockBonus = 0.1;
    r->stockGift = 0.2;
    r->allotNum = 0.3;
    r->allotPrice = 4.5;
    r->gugai = 1;
    r->dr = dr;
    return r;
}

int g_code = 0;  // the cache lives as long as the process: each test reads series of codes of its own

// A key is the period name, an underscore and the code, with a dot and the market added when a
// market is given. The code with its market inside and the two passed apart must give the same
// key, or one series would end up in two lists.
TEST(TIME_TAG_KEYS_TEST, KeysAndBarTexts) {
    EXPECT_EQ(se::makeTimeTagKey("1d", "600000", "SH"), "1d_600000.SH");
    EXPECT_EQ(se::makeTimeTagKey("1d", "600000.SH", ""), "1d_600000.SH");
    EXPECT_EQ(se::makeTimeTagKey("1m", "SH", ""), "1m_SH");
    const int64_t minute = kDay2 + (9 * 60 + 31) * kMinuteMs;
    // Periods of a day or longer give the date alone, while shorter ones, 0 included, add the
    // clock. Milliseconds follow a dot without padding, so 5 ms reads .5 and 250 ms reads .250; a
    // whole second has no dot.
    const struct {
        int64_t time;
        int64_t period;
        const char* text;
    } cases[] = {{minute, kDayMs, "20251219"},
                 {minute, 7 * kDayMs, "20251219"},
                 {minute, kMinuteMs, "20251219 09:31:00"},
                 {minute + 5, kMinuteMs, "20251219 09:31:00.5"},
                 {minute + 250, 0, "20251219 09:31:00.250"}};
    for (const auto& c : cases) {
        // The text starts filled so that the comparison also shows barTimeText replacing the old
        // content instead of appending to it.
        std::string text = "old";
        se::barTimeText(text, c.time, c.period);
        EXPECT_EQ(text, c.text) << c.time << " " << c.period;
    }
}

TEST(TIME_TAG_KEYS_TEST, WithoutQuoteSubscriberAMarketListStaysEmpty) {
    se::ContextInfo context;
    // Without a subscriber there is no calendar to ask, so both builds have to return normally and
    // leave nothing in the list, for minutes as for days.
    context.quote_subscriber.set(nullptr);
    context.buildMarketTimetags("SH", kOneMinute);
    context.buildMarketTimetags("SH", kOneDay);
    EXPECT_TRUE(context.market_timetags["1m_SH"].empty());
    EXPECT_TRUE(context.market_timetags["1d_SH"].empty());
}

// Gives a test its own quote subscriber and a freshly loaded strategy, on an engine that the tests
// of the suite share.
class TIME_TAGS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_quotes->answerWithStored();
        // SH has two trading days of 240 minute bars, so its full minute list has 480 times. SZ
        // gets no calendar, and the date tests rely on that.
        m_quotes->setTradingDates("SH", {kDay1, kDay2});
        m_quotes->setBarOffsets("SH", kMinuteMs, minuteOffsets());
        m_strategy = m_strategies.load(testRunParam("time_tags"), kRaisedHelperSource, m_quotes);  // daily, 600000.SH
        m_code = "T" + std::to_string(++g_code);
    }

    se::ContextInfo& context() { return m_strategy->getContextInfo(); }

    // The stock list of the context after prepareStocks of the codes, on the work thread.
    std::vector<int64_t> prepared(const std::string& stock, const Period& period, std::set<std::string>* stocks = nullptr) {
        // The lambda returns the list by value, so the test thread compares a copy and does not
        // read the context's own list outside the work thread.
        return onWork<std::vector<int64_t>>([&] {
            std::set<std::string> out;
            context().prepareStocks({stock}, out, period);
            // The set that prepareStocks filled is handed out on request; tests that look at the
            // times alone leave the pointer null.
            if (stocks) *stocks = out;
            return context().market_timetags[se::makeTimeTagKey(period.second, stock, "")];
        });
    }

    // Delivers records to the cache as a realtime update of the series' subscription.
    template <class T>
    T eval(const std::string& expression) {
        // The expression runs in the loaded script, where C is the context, and its Python result
        // is converted to T.
        return evalInScript<T>(*m_strategy, expression);
    }

    // Members are destroyed in reverse order: the strategy handle goes first, then m_strategies,
    // and the fixture's share of the subscriber after both.
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
    std::string m_code;
};

TEST_F(TIME_TAGS_TEST, FirstInitWidensOnlyStockMarketBarsToWholeDays) {
    // One record at 09:45 is stored per case. The SH list named 1m grows to the 240 bars of that
    // day; the same length named realtime, the tick series and the IF market keep the single time.
    const struct {
        const char* market;
        Period period;
        int metaId;
        size_t expected;
    } cases[] = {{"SH", kOneMinute, 3001, 240},
                 {"SH", {kMinuteMs, "realtime"}, 3001, 1},
                 // The name decides (the cache keeps no tick series of length 0 from updates).
                 {"SH", {1000, "tick"}, 3000, 1},
                 {"IF", kOneMinute, 3001, 1}};
    // IF gets the same offsets as SH, so missing offsets cannot be the reason why its list stays
    // at one time.
    m_quotes->setBarOffsets("IF", kMinuteMs, minuteOffsets());
    for (const auto& c : cases) {
        // The period name is part of the code, and the two 1m cases differ in their market, so no
        // case reads a series another case stored.
        const std::string code = m_code + c.period.second;
        const int64_t time = kDay2 + (9 * 60 + 45) * kMinuteMs;
        m_quotes->store({c.market, code, c.metaId, c.period.first}, {record(c.metaId, time)});
        std::set<std::string> stocks;
        const std::vector<int64_t> list = prepared(code + "." + c.market, c.period, &stocks);
        EXPECT_EQ(stocks, std::set<std::string>{code + "." + c.market}) << c.market << " " << c.period.second;
        ASSERT_EQ(list.size(), c.expected) << c.market << " " << c.period.second;
        if (c.expected == 240) {
            // The widened list runs from 09:31 to 15:00 of the record's day, so it has times both
            // before and after the 09:45 record itself.
            EXPECT_EQ(list.front(), kDay2 + (9 * 60 + 31) * kMinuteMs);
            EXPECT_EQ(list.back(), kDay2 + 15 * 60 * kMinuteMs);
        } else {
            EXPECT_EQ(list.front(), time);
        }
    }
}

// The first prepareStocks finds no list and widens the 09:45 record to 240 times. The second finds
// a list and appends the 10:00 record of the 22nd alone, which gives 241; widening again would
// have given 480.
TEST_F(TIME_TAGS_TEST, AppendAddsOnlyTheNewRecordTimes) {
    const quoter::TSMetaInfo meta{"SH", m_code, 3001, kMinuteMs};
    m_quotes->store(meta, {record(3001, kDay2 + (9 * 60 + 45) * kMinuteMs)});
    ASSERT_EQ(prepared(m_code + ".SH", kOneMinute).size(), 240u);
    const int64_t later = kDay3 + 10 * 60 * kMinuteMs;
    m_quotes->deliverRealtime(meta, {record(3001, later)});
    onWork([&] {
        context().bar_timetags = {later};  // the append reads up to this bar's end
        // Bar 0 is the one entry of bar_timetags, so the current bar is the new record's time and
        // the append reaches it.
        context().current_bar.set(0);
    });
    const std::vector<int64_t> list = prepared(m_code + ".SH", kOneMinute);
    ASSERT_EQ(list.size(), 241u) << "a record on a new day adds its own time, not the day";
    EXPECT_EQ(list.back(), later);
}

TEST_F(TIME_TAGS_TEST, MarketListIsRebuiltOnlyWhenItFallsBehind) {
    // The capture opens before the first build, so the later count of one line covers both of the
    // first two calls.
    utils::ScopedLogCapture log(se::engineLogger());
    const auto marketList = [&](const Period& period) {
        return onWork<std::vector<int64_t>>([&] {
            context().buildMarketTimetags("SH", period);
            return context().market_timetags[se::makeTimeTagKey(period.second, "SH", "")];
        });
    };
    // Two trading days of 240 bars give 480 times.
    EXPECT_EQ(marketList(kOneMinute).size(), 480u);
    EXPECT_EQ(log.matching("ContextInfo::buildMarketTimetags rebuild, market:SH, period: 60000").size(), 1u);
    EXPECT_EQ(marketList(kOneMinute).size(), 480u);
    EXPECT_EQ(log.matching("buildMarketTimetags").size(), 1u) << "a list that reaches the trading day stays";

    // A third trading day leaves the list's last time, the 19th at 15:00, behind the calendar, so
    // the next build runs anew and gives 3 * 240 = 720 times.
    m_quotes->setTradingDates("SH", {kDay1, kDay2, kDay3});
    const std::vector<int64_t> rebuilt = marketList(kOneMinute);
    EXPECT_EQ(rebuilt.size(), 720u);
    EXPECT_EQ(rebuilt.back(), kDay3 + 15 * 60 * kMinuteMs);
    // A daily list holds the trading days' midnights as they are, with no bar offsets added.
    EXPECT_EQ(marketList(kOneDay), (std::vector<int64_t>{kDay1, kDay2, kDay3}));
}

// Lists of bars longer than a day are the market's calendar converted: one time per period that
// holds a trading day, the stamp alignToPeriodBar gives (a week's Friday 16:00, the last day of
// a month, quarter, half-year or year), so the engine's calendar helpers read the same ends.
TEST_F(TIME_TAGS_TEST, LongerMarketListsAreTheConvertedCalendar) {
    const auto at = [](const char* text) { return utils::timeToMilliseconds(text); };
    // Thursday and Friday of one week, the Monday after, a New Year week and the week after.
    m_quotes->setTradingDates("SH", {kDay1, kDay2, kDay3, at("20251231"), at("20260105")});
    const struct {
        // The lengths are nominal: 30 days selects calendar months, so December still ends on the
        // 31st and January on the 31st.
        Period period;
        std::vector<const char*> times;
        // The lambdas turn an end of 23:59:59.999 into the list's stamp. For a week, Sunday the
        // 21st less two days and less 7:59:59.999 is Friday the 19th at 16:00. For the longer
        // periods, taking off 23:59:59.999 leaves midnight of the last day.
        int64_t (*end)(int64_t);  // the engine's period end of a time of the period
    } cases[] = {
        {{7 * kDayMs, "1w"},
         {"20251219 160000", "20251226 160000", "20260102 160000", "20260109 160000"},
         [](int64_t t) { return se::getWeekEnd(t) - 2 * kDayMs - (8 * 3600000 - 1); }},
        {{30 * kDayMs, "1mon"}, {"20251231", "20260131"}, [](int64_t t) { return se::getMonthEnd(t) - (kDayMs - 1); }},
        {{90 * kDayMs, "1q"}, {"20251231", "20260331"}, [](int64_t t) { return se::getQuarterEnd(t) - (kDayMs - 1); }},
        {{180 * kDayMs, "1hy"}, {"20251231", "20260630"}, [](int64_t t) { return se::getHalfYearEnd(t) - (kDayMs - 1); }},
        {{365 * kDayMs, "1y"}, {"20251231", "20261231"}, [](int64_t t) { return se::getYearEnd(t) - (kDayMs - 1); }},
    };
    for (const auto& c : cases) {
        const std::vector<int64_t> list = onWork<std::vector<int64_t>>([&] {
            context().buildMarketTimetags("SH", c.period);
            return context().market_timetags[se::makeTimeTagKey(c.period.second, "SH", "")];
        });
        std::vector<int64_t> expected;
        for (const char* text : c.times) expected.push_back(at(text));
        EXPECT_EQ(list, expected) << c.period.second;
        for (const int64_t t : list) EXPECT_EQ(c.end(t), t) << c.period.second;
    }
}

TEST_F(TIME_TAGS_TEST, UnionTakesMarketListsForStocksAndOwnListsOtherwise) {
    const std::vector<int64_t> future{kDay1 + 1000, kDay2 + (9 * 60 + 31) * kMinuteMs};
    onWork([&] {
        // This list stands for both SH codes. Its 09:31 is also in the future's list, so the union
        // has to drop repeated times: the two lists hold four times and the result has three, in
        // ascending order.
        context().market_timetags["1m_SH"] = {kDay2 + (9 * 60 + 31) * kMinuteMs, kDay2 + (9 * 60 + 32) * kMinuteMs};
        context().market_timetags["1m_600001.SH"] = {1};  // a stock market's own lists are not used
        context().market_timetags["1m_IF2603.IF"] = future;
        // The target list starts with a time that belongs to no source, which shows that the union
        // replaces the old content.
        context().market_timetags["u"] = {42};
        context().buildUnionTimeTags("u", {"600000.SH", "600001.SH", "IF2603.IF"}, "1m");
    });
    EXPECT_EQ(onWork<std::vector<int64_t>>([&] { return context().market_timetags["u"]; }),
              (std::vector<int64_t>{kDay1 + 1000, kDay2 + (9 * 60 + 31) * kMinuteMs, kDay2 + (9 * 60 + 32) * kMinuteMs}));
}

TEST_F(TIME_TAGS_TEST, PrepareStocksOfNoCodesWorksOnTheOwnStockAndStopsWhenStopped) {
    // The record is stored under the strategy's own code and not under m_code, because the call
    // with no codes falls back to 600000.SH.
    m_quotes->store({"SH", "600000", 3001, kMinuteMs}, {record(3001, kDay2 + (9 * 60 + 45) * kMinuteMs)});
    std::set<std::string> stocks;
    onWork([&] {
        // With the stop requested, prepareStocks returns before it adds either code. The flag is
        // cleared in the same work-thread call, so the calls that follow run normally.
        context().stop_requested.set(true);
        context().prepareStocks({m_code + ".SH", m_code + "b.SH"}, stocks, kOneMinute);
        context().stop_requested.set(false);
    });
    EXPECT_TRUE(stocks.empty());
    onWork([&] { context().prepareStocks({}, stocks, kOneMinute); });
    EXPECT_EQ(stocks, std::set<std::string>{"600000.SH"});
    EXPECT_EQ(prepared("600000.SH", kOneMinute).size(), 240u);
}

TEST_F(TIME_TAGS_TEST, TradingDatesOfAMarketAreItsDaysUnboundedByTheBar) {
    onWork([&] {
        // The current bar is on the 18th, yet the cases below expect the 19th too: for a market
        // the bar sets no upper bound.
        context().bar_timetags = {kDay1};
        context().current_bar.set(0);
    });
    // A count of 0 gives nothing, -1 gives the whole range and a positive count gives the latest
    // days, so 1 gives the 19th and 9 gives the two there are. Days come back as eight digits even
    // for 1m. An unknown period or a market without a calendar gives an empty list.
    const struct {
        const char* call;
        Texts expected;
    } cases[] = {{"C.get_trading_dates('SH', '', '', 0, '1d')", {}},
                 {"C.get_trading_dates('SH', '', '', -1, '1d')", {"20251218", "20251219"}},
                 {"C.get_trading_dates('SH', '', '', 1, '1m')", {"20251219"}},
                 {"C.get_trading_dates('SH', '', '', 9, '1d')", {"20251218", "20251219"}},
                 {"C.get_trading_dates('SH', '20251219', '', -1, '1d')", {"20251219"}},
                 {"C.get_trading_dates('SH', '', '20251218235959', -1, '1d')", {"20251218"}},
                 {"C.get_trading_dates('SH', '', '', -1, 'nonsense')", {}},
                 {"C.get_trading_dates('SZ', '', '', -1, '1d')", {}}};
    for (const auto& c : cases) EXPECT_EQ(eval<Texts>(c.call), c.expected) << c.call;
}

TEST_F(TIME_TAGS_TEST, TradingDatesOfTheOwnStockStopAtTheCurrentBar) {
    m_quotes->store({"SH", "600000", 3001, kMinuteMs}, {record(3001, kDay2 + (9 * 60 + 45) * kMinuteMs)});
    onWork([&] {
        // The current bar is 10:00 on the 19th, so a count of 3 without an end gives 09:58, 09:59
        // and 10:00. Those minutes exist because the single 09:45 record was widened to the whole
        // day. An empty code means the strategy's own stock.
        context().bar_timetags = {kDay2 + 10 * 60 * kMinuteMs};
        context().current_bar.set(0);
    });
    EXPECT_EQ(eval<Texts>("C.get_trading_dates(strStockCode='', strStartDate='', strEndDate='', nCount=3, period='1m')"),
              (Texts{"20251219095800", "20251219095900", "20251219100000"}));
    // A given end date takes the place of the bar's bound: the answer is 15:00 although the
    // current bar is at 10:00.
    EXPECT_EQ(eval<Texts>("C.get_trading_dates('600000.SH', '', '20251219150000', 1, '1m')"), Texts{"20251219150000"});
    EXPECT_EQ(eval<Texts>("C.get_trading_dates('600000.SH', '', '', 0, '1m')"), Texts{});
    onWork([&] { context().current_bar.set(5); });  // after the last bar: to the end of the list
    EXPECT_EQ(eval<Texts>("C.get_trading_dates('600000.SH', '', '', 1, '1m')"), Texts{"20251219150000"});
}

// A date text that names no day finds no dates: an empty list and one warning naming it, for a
// stock as for a market.
TEST_F(TIME_TAGS_TEST, MalformedDateTextsFindNoDatesAndWarnOnce) {
    m_quotes->store({"SH", "600000", 3001, kMinuteMs}, {record(3001, kDay2 + (9 * 60 + 45) * kMinuteMs)});
    // Valid texts come first: eight digits start at the day and fourteen end at 09:31, which
    // leaves one bar. So the list has times in it, and the empty results below are due to the
    // texts.
    ASSERT_EQ(eval<Texts>("C.get_trading_dates('600000.SH', '20251219', '20251219093100', -1, '1m')"),
              Texts{"20251219093100"});
    // A text is refused as a whole: a valid day followed by letters or surplus digits counts as
    // malformed, as do seven digits and dashes. The case with 'x' shows that the end is checked
    // even when the start is valid.
    const struct {
        const char* arguments;
        const char* malformed;
    } cases[] = {{"'600000.SH', 'abc', ''", "abc"},
                 {"'600000.SH', '20251201xx', ''", "20251201xx"},
                 {"'600000.SH', '20251201999999999999', ''", "20251201999999999999"},
                 {"'600000.SH', '20251201', 'x'", "x"},
                 {"'600000.SH', '2025120', ''", "2025120"},
                 {"'SH', '', '2025-12-19'", "2025-12-19"}};
    for (const auto& c : cases) {
        // A new capture per case keeps the warnings of earlier calls out of the count.
        utils::ScopedLogCapture log(se::engineLogger());
        const std::string call = std::string("C.get_trading_dates(") + c.arguments + ", -1, '1m')";
        EXPECT_EQ(eval<Texts>(call), Texts{}) << call;
        const auto lines = log.matching("get_trading_dates");
        ASSERT_EQ(lines.size(), 1u) << call;
        EXPECT_EQ(lines[0].text, std::string("ContextInfo::get_trading_dates malformed date text: '") + c.malformed + "'");
        EXPECT_EQ(lines[0].level, utils::LOG_WARN);
    }
}

TEST_F(TIME_TAGS_TEST, DividFactorsKeepTheLaterActionOfATimeAndMatchDatesExactly) {
    // The actions are out of time order, with a null among them and two for the 19th. The null is
    // skipped, and of the two the later in the list wins, with 0.75 and 0.8.
    m_quotes->storeDividends("SH", "600000",
                             {action(kDay2, 0.5, 0.9), nullptr, action(kDay1, 0.25, 0.95), action(kDay2, 0.75, 0.8)});
    execInScript(*m_strategy, "f = C.get_divid_factors('600000.SH', '')");
    EXPECT_EQ(eval<std::vector<int64_t>>("sorted(f)"), (std::vector<int64_t>{kDay1, kDay2}));
    // The factors keep a fixed order that scripts index by position: interest, stockBonus,
    // stockGift, allotNum, allotPrice, gugai, dr.
    EXPECT_EQ(eval<std::vector<double>>("f[" + std::to_string(kDay2) + "]"),
              (std::vector<double>{0.75, 0.1, 0.2, 0.3, 4.5, 1, 0.8}));
    // The sixth value, gugai, reaches Python as an int and the other six as floats.
    EXPECT_TRUE(eval<bool>("[type(v) for v in f[" + std::to_string(kDay1) + "]] == [float] * 5 + [int, float]"));
    EXPECT_EQ(eval<std::vector<int64_t>>("list(C.get_divid_factors('600000.SH', '20251218'))"),
              std::vector<int64_t>{kDay1});
    // The 20th is later than both actions and still gives an empty dict, so a date is matched
    // exactly and does not act as a bound.
    EXPECT_TRUE(eval<bool>("C.get_divid_factors('600000.SH', '20251220') == {}"));
    EXPECT_TRUE(eval<bool>("C.get_divid_factors('600000', '') == {}")) << "no market";
    EXPECT_TRUE(eval<bool>("C.get_divid_factors('000001.SZ', '') == {}"));
}

}  // namespace
