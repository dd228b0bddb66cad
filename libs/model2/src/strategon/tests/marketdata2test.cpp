// ContextInfo.get_market_data2 as a script calls it: the fetched range and count, base bars and the
// bars built from them, the weekly rule, the common time axis with its filled bars, the shared
// subscriptions it makes, and the calls it refuses.
#include "enginetest.h"
#include "hostrecord.h"
#include "motorlib/FormulaEnv.h"
#include "python/fetcheddataset.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "TempFolder.h"
#include "utils/DateTime.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

#define MARKET_DATA_TEST KD_ENGINE_SUITE(MarketData2)
#define MARKET_DATA_PRODUCT_TEST KD_ENGINE_SUITE(MarketData2Product)

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kFiveMinutes = 300000;
// A count of 0 is asked of the quote source as this, the largest signed 32-bit value.
constexpr int32_t kNoLimit = 2147483647;

int64_t at(int date, int time = 0) { return utils::timeToMilliseconds(date, time); }

// Each price column sits at its own distance from the close, so a test can tell them apart: a
// close of 10 gives open 9.5, high 11, low 9, settlement 9.75 and, with volume 100, amount 1000.
std::shared_ptr<quoter::KLineData> bar(int64_t time, double close, int64_t volume = 100) {
    auto made = std::make_shared<quoter::KLineData>(time);
    made->open = close - 0.5;
    made->high = close + 1;
    made->low = close - 1;
    made->close = close;
    made->volume = volume;
    made->amount = volume * close;
    made->settlementPrice = close - 0.25;
    return made;
}

// What a call gave: the numeric columns of each instrument, or the name of the error it raised.
struct Result {
    std::string error;
    std::map<std::string, std::map<std::string, std::vector<double>>> columns;
    // Empty for an unknown instrument, an absent key and a column without rows alike, so a test
    // that must tell them apart looks at columns itself.
    std::vector<double> column(const std::string& code, const std::string& key) const {
        const auto found = columns.find(code);
        if (found == columns.end() || !found->second.count(key)) return {};
        return found->second.at(key);
    }
};

// Raised by each SetUp and put into the request id and the instrument codes: in the first test
// code("600") is "6001".
int g_case = 0;

class MARKET_DATA_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    void SetUp() override {
        ++g_case;
        m_strategy = createTestStrategy(testRunParam("market_data2_" + std::to_string(g_case)));
        m_host.attach(*m_strategy);
        const std::string path = m_scripts.write(m_strategy->getRequestId() + ".py", "x = 1\n");
        ASSERT_EQ(onWork<int>([&] { return m_strategy->loadFile(path, "key"); }), 0);
        m_strategy->setQuoteSubscriber(m_quotes);
        m_quotes->answerWith([](const quoter::IQuoteSub::DataCallback& callback) { callback(1, 0, {}); });
    }
    void TearDown() override {
        // The sessions function is static and would otherwise serve the next test.
        se::FormulaEnv::s_fGetOpenCloseList.clear();
        onWork([&] { m_strategy->stop(); });
        // Work the stop leaves on the loop runs before m_host and the other members are destroyed.
        drainLoop(g_workLoop);
    }
    // An instrument of this test's own: the cache's shared subscriptions live for the process.
    static std::string code(const std::string& name) { return name + std::to_string(g_case); }

    Result call(const std::vector<std::string>& codes, const std::string& period, const std::string& start,
                const std::string& end, int count, bool fill = false, bool subscribe = false,
                const std::string& dividend = "none") {
        // Runs on the work thread and turns the answer into plain C++ values there, so no Python
        // object leaves the lambda.
        return onWork<Result>([&] {
            Result result;
            py::object context = se::StrategonTestAccess(*m_strategy).pyContext().get();
            try {
                // The field list is empty: the answer then holds the columns the tests read,
                // without naming them.
                py::dict data = context.attr("get_market_data2")(py::list(), py::cast(codes), period, start, end,
                                                                 count, dividend, fill, subscribe);
                for (const auto entry : data) {
                    auto& columns = result.columns[entry.first.cast<std::string>()];
                    for (const auto column : entry.second.cast<py::dict>()) {
                        const std::string key = column.first.cast<std::string>();
                        // stime is left out, as columns holds numbers only.
                        if (key != "stime") columns[key] = column.second.cast<std::vector<double>>();
                    }
                }
            } catch (py::error_already_set& error) {
                // A TypeError is reduced to its name; another Python error keeps its full text, so
                // a failed comparison with "TypeError" or "" shows the cause.
                result.error = error.matches(PyExc_TypeError) ? "TypeError" : error.what();
            }
            return result;
        });
    }
    // The range queries (not those of the bar before them, whose count is 1).
    std::vector<RecordingQuoteSub::Query> rangeQueries() {
        // A range asked with a count of 1 would be left out too, so tests that use this ask for
        // other counts.
        std::vector<RecordingQuoteSub::Query> found;
        for (const auto& query : m_quotes->queries())
            if (query.region.m_nCount != 1) found.push_back(query);
        return found;
    }
    // Opening and closing times are milliseconds of the day. A market without an entry leaves the
    // engine's map as it was given.
    void sessions(std::map<std::string, std::map<int64_t, int64_t>> byMarket) {
        se::FormulaEnv::s_fGetOpenCloseList = [byMarket](const std::string& market, std::map<int64_t, int64_t>& out) {
            const auto found = byMarket.find(market);
            if (found != byMarket.end()) out = found->second;
        };
    }

    TempFolder m_scripts;
    HostRecord m_host;
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(MARKET_DATA_TEST, DailyBarsAreFetchedOverTheDaysAsTheyAre) {
    const std::string sh = code("600") + ".SH";
    const std::string sz = code("000") + ".SZ";
    // Only the SH series is stored: the SZ instrument must still get an entry, with empty columns,
    // rather than be missing from the answer.
    m_quotes->store({"SH", code("600"), 3001, kDayMs}, {bar(at(20240102), 10), bar(at(20240103), 11)});
    const Result result = call({sh, sz}, "1d", "20240101", "20240131", 0);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.column(sh, "close"), (std::vector<double>{10, 11}));
    EXPECT_EQ(result.column(sh, "time"), (std::vector<double>{double(at(20240102)), double(at(20240103))}));
    // The result spells this key settelementPrice, and column() returns an empty list for another
    // spelling.
    EXPECT_EQ(result.column(sh, "settelementPrice"), (std::vector<double>{9.75, 10.75}));
    ASSERT_EQ(result.columns.count(sz), 1u);
    EXPECT_TRUE(result.column(sz, "close").empty());
    const auto queries = rangeQueries();
    ASSERT_EQ(queries.size(), 2u) << "one fetch per instrument";
    EXPECT_EQ(queries[0].meta, (quoter::TSMetaInfo{"SH", code("600"), 3001, kDayMs}));
    EXPECT_EQ(queries[1].meta, (quoter::TSMetaInfo{"SZ", code("000"), 3001, kDayMs}));
    for (const auto& query : queries) {
        // Midnight of 2024-01-01 and the last millisecond of 2024-01-31 at UTC+8, written as
        // numbers so that they do not depend on at(). An end of eight digits thus takes in its
        // whole day.
        EXPECT_EQ(query.region.m_start.m_nTime, 1704038400000);
        EXPECT_EQ(query.region.m_end.m_nTime, 1706716799999);
        EXPECT_EQ(query.region.m_nCount, kNoLimit);
    }
    EXPECT_EQ(m_quotes->subscriptionCount(), 0u) << "nothing subscribed without the flag";
}

// Ten-minute bars are built from five-minute ones: 5 of them need 600000 x 6 / 300000 = 12.
TEST_F(MARKET_DATA_TEST, TenMinuteBarsAreBuiltFromFiveMinuteOnes) {
    const std::string sh = code("601") + ".SH";
    quoter::QuoterRecords fiveMinutes;
    // Bar i is stamped 09:30 plus i x 5 minutes, with close 10 + i and volume i. Bars 3 and 4 make
    // the ten-minute bar of 09:50: open 12.5 from the third, close 14 from the fourth, volume 3 +
    // 4 = 7.
    for (int i = 1; i <= 12; ++i) fiveMinutes.push_back(bar(at(20240102, 93000) + i * kFiveMinutes, 10 + i, i));
    m_quotes->store({"SH", code("601"), 3001, kFiveMinutes}, fiveMinutes);
    const Result result = call({sh}, "10m", "", "", 5);
    ASSERT_EQ(result.error, "");
    const auto queries = rangeQueries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].meta.m_nPeriod, kFiveMinutes);
    // One ten-minute bar more than asked for is fetched, 5 + 1 = 6 of them; the first, of 09:40,
    // is built and then cut off.
    EXPECT_EQ(queries[0].region.m_nCount, 12);
    std::vector<double> times;
    for (int i = 2; i <= 6; ++i) times.push_back(double(at(20240102, 93000) + 2 * i * kFiveMinutes));
    EXPECT_EQ(result.column(sh, "time"), times) << "the last 5 of 6 bars";
    EXPECT_EQ(result.column(sh, "close"), (std::vector<double>{14, 16, 18, 20, 22}));
    EXPECT_EQ(result.column(sh, "open"), (std::vector<double>{12.5, 14.5, 16.5, 18.5, 20.5}));
    EXPECT_EQ(result.column(sh, "volume"), (std::vector<double>{7, 11, 15, 19, 23}));
}

// Built bars laid on the bars of the day's sessions: the session's last bar, which the series
// lacks, is filled from the close before it; the count keeps the last bars of the axis.
TEST_F(MARKET_DATA_TEST, FilledTenMinuteBarsFollowTheSessions) {
    const std::string sh = code("602") + ".SH";
    m_quotes->setTradingDates("SH", {at(20240102)});
    sessions({{"SH", {{34200000, 36600000}}}});  // 09:30-10:10: four ten-minute bars
    quoter::QuoterRecords fiveMinutes;
    // Reaches 10:00 only, giving built bars of 09:40, 09:50 and 10:00 with closes 12, 14 and 16.
    // The axis adds 10:10, and the count of 2, applied after the filling, leaves 10:00 and 10:10.
    for (int i = 1; i <= 6; ++i) fiveMinutes.push_back(bar(at(20240102, 93000) + i * kFiveMinutes, 10 + i));
    m_quotes->store({"SH", code("602"), 3001, kFiveMinutes}, fiveMinutes);
    const Result result = call({sh}, "10m", "20240102093000", "20240102101000", 2, true);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.column(sh, "time"),
              (std::vector<double>{double(at(20240102, 100000)), double(at(20240102, 101000))}));
    EXPECT_EQ(result.column(sh, "close"), (std::vector<double>{16, 16})) << "10:10 carries 10:00's close";
    EXPECT_EQ(result.column(sh, "suspendFlag"), (std::vector<double>{0, 1}));
}

// A week starting on a Wednesday is fetched from the Monday of the week before; weekly bars carry
// the Sunday that ends them, and an end on a Thursday stops at the week before.
TEST_F(MARKET_DATA_TEST, WeeksAreStampedOnSundays) {
    const std::string sh = code("603") + ".SH";
    quoter::QuoterRecords days;
    // The close is the day of the month, so a value names its day. The week to 2023-12-31 takes 27
    // and 29: open 26.5, high 30, low 26, close 29, volume 200. The 16th and 18th fall in the week
    // that the end cuts short and appear in no bar.
    for (int date : {20231227, 20231229, 20240102, 20240105, 20240108, 20240112, 20240116, 20240118})
        days.push_back(bar(at(date), date % 100));
    m_quotes->store({"SH", code("603"), 3001, kDayMs}, days);
    const Result result = call({sh}, "1w", "20240103", "20240118", 0);
    ASSERT_EQ(result.error, "");
    const auto queries = rangeQueries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].meta.m_nPeriod, kDayMs);
    EXPECT_EQ(queries[0].region.m_start.m_nTime, at(20231225));
    // The Sunday before the end is 2024-01-14, taken to its last millisecond.
    EXPECT_EQ(queries[0].region.m_end.m_nTime, at(20240115) - 1);
    EXPECT_EQ(result.column(sh, "time"),
              (std::vector<double>{double(at(20231231)), double(at(20240107)), double(at(20240114))}));
    EXPECT_EQ(result.column(sh, "close"), (std::vector<double>{29, 5, 12}));
    EXPECT_EQ(result.column(sh, "open"), (std::vector<double>{26.5, 1.5, 7.5}));
    EXPECT_EQ(result.column(sh, "high"), (std::vector<double>{30, 6, 13}));
    EXPECT_EQ(result.column(sh, "low"), (std::vector<double>{26, 1, 7}));
    EXPECT_EQ(result.column(sh, "volume"), (std::vector<double>{200, 200, 200}));
    // Not the last day's settlement, which would be 28.75 for the first week.
    EXPECT_EQ(result.column(sh, "settelementPrice"), (std::vector<double>{29, 5, 12})) << "the close";
}

TEST_F(MARKET_DATA_TEST, CallsItCannotServeRaise) {
    const std::string sh = code("604") + ".SH";
    // The last two cases use a period that is served, so the start alone is refused: it has ten
    // characters with dashes, or nine digits, where accepted calls here use eight or fourteen.
    const struct {
        const char* period;
        const char* start;
    } refused[] = {{"transactioncount1m", ""}, {"1mon", ""}, {"2d", ""}, {"1y", ""}, {"1d", "2024-01-01"},
                   {"1d", "202401011"}};
    for (const auto& c : refused) EXPECT_EQ(call({sh}, c.period, c.start, "", 0).error, "TypeError") << c.period;
    // Without instruments the answer is an empty dict and no error, for each of these periods.
    for (const char* period : {"1d", "tick", "1m", "l2quote", "1w"}) {
        const Result empty = call({}, period, "", "", 0);
        EXPECT_EQ(empty.error, "") << period;
        EXPECT_TRUE(empty.columns.empty()) << period;
    }
    // The refusal must come before the subscription is made, which the count of 0 below shows.
    onWork([&] { m_strategy->getContextInfo().stop_requested.set(true); });
    EXPECT_EQ(call({sh}, "1d", "", "", 0, false, true).error, "TypeError") << "stopping, with subscribe";
    EXPECT_EQ(m_quotes->subscriptionCount(), 0u);
}

// Two markets with different calendars share one axis: each series gets filled bars at the
// other's days, with no volume and the previous close, the first from the bar before the range.
TEST_F(MARKET_DATA_TEST, FilledSeriesOfTwoMarketsShareOneAxis) {
    const std::string sh = code("605") + ".SH";
    const std::string sz = code("005") + ".SZ";
    // The axis is the union of both calendars: 2, 3, 4 and 5 January, though neither market trades
    // on all four.
    m_quotes->setTradingDates("SH", {at(20240102), at(20240103), at(20240104)});
    m_quotes->setTradingDates("SZ", {at(20240102), at(20240104), at(20240105)});
    m_quotes->store({"SH", code("605"), 3001, kDayMs}, {bar(at(20240102), 10), bar(at(20240104), 12)});
    // The bar of 2023-12-29 lies before the range, so it gets no row of its own and only supplies
    // the close of 7 that fills 2 and 3 January.
    m_quotes->store({"SZ", code("005"), 3001, kDayMs}, {bar(at(20231229), 7), bar(at(20240104), 8)});
    const Result result = call({sh, sz}, "1d", "20240102", "20240105", 0, true);
    ASSERT_EQ(result.error, "");
    const std::vector<double> axis = {double(at(20240102)), double(at(20240103)), double(at(20240104)),
                                      double(at(20240105))};
    EXPECT_EQ(result.column(sh, "time"), axis);
    EXPECT_EQ(result.column(sz, "time"), axis);
    EXPECT_EQ(result.column(sh, "close"), (std::vector<double>{10, 10, 12, 12}));
    // A filled bar opens at the carried close: 10 on 3 January, not the 9.5 of the day before.
    EXPECT_EQ(result.column(sh, "open"), (std::vector<double>{9.5, 10, 11.5, 12}));
    EXPECT_EQ(result.column(sh, "volume"), (std::vector<double>{100, 0, 100, 0}));
    EXPECT_EQ(result.column(sh, "suspendFlag"), (std::vector<double>{0, 1, 0, 1}));
    // Settlement carries its own last value, 9.75, and not the close.
    EXPECT_EQ(result.column(sh, "settelementPrice"), (std::vector<double>{9.75, 9.75, 11.75, 11.75}));
    EXPECT_EQ(result.column(sz, "close"), (std::vector<double>{7, 7, 8, 8})) << "the first from 2023-12-29";
    EXPECT_EQ(result.column(sz, "suspendFlag"), (std::vector<double>{1, 1, 0, 1}));
}

TEST_F(MARKET_DATA_TEST, WithoutFillingTwoRecordsOfOneTimeKeepTheFirst) {
    const std::string sh = code("606") + ".SH";
    // The second record of 2024-01-02 closes at 99 and must leave no trace.
    m_quotes->store({"SH", code("606"), 3001, kDayMs}, {bar(at(20240102), 10), bar(at(20240102), 99), bar(at(20240103), 11)});
    const Result result = call({sh}, "1d", "", "", 0);
    EXPECT_EQ(result.column(sh, "close"), (std::vector<double>{10, 11}));
}

// Every call subscribes each series once, through the cache's shared subscriptions, from the
// market's last trading day; the strategy's stop lets them go.
TEST_F(MARKET_DATA_TEST, SeriesAreSubscribedOnceAndReleasedAtTheStop) {
    const std::string sh = code("607") + ".SH";
    m_quotes->setTradingDates("SH", {at(20240102), at(20240103)});
    // A ten-minute request subscribes the five-minute series it is built from, and the three equal
    // calls share that subscription.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call({sh}, "10m", "", "", 0, false, true).error, "");
    ASSERT_EQ(m_quotes->subscriptionCount(), 1u);
    const RecordingQuoteSub::Subscription made = m_quotes->subscription(0);
    EXPECT_EQ(made.request->m_meta, (quoter::TSMetaInfo{"SH", code("607"), 3001, kFiveMinutes}));
    EXPECT_EQ(made.request->m_region.m_start.m_nTime, at(20240103));
    EXPECT_EQ(made.request->m_region.m_end.m_nTime, quoter::TimeSeq::TIME_LASTED.m_nTime);
    EXPECT_EQ(made.request->m_region.m_nCount, kNoLimit);
    // The drain lets the work posted by unsubscribe run before the released sequence numbers are
    // read.
    onWork([&] { m_strategy->unsubscribe(); });
    drainLoop(g_workLoop);
    EXPECT_EQ(m_quotes->unsubscribed(), std::vector<int64_t>{made.seq});
}

// Plain bonds join the repo calendar group of their market: their names, UTF-8 as the quote source
// gives them, are searched for "债" and "转债" (spaces removed) as GBK texts once converted.
TEST(MARKET_DATA_PRODUCT_TEST, PlainBondsOfUtf8NamesJoinTheRepoGroupOfTheirMarket) {
    RecordingQuoteSub quotes;
    auto& types = *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    // The SH pattern covers 019547 and 019001, the SZ one 101001, and neither covers 600000.
    ASSERT_TRUE(types.parse("market SH 0\nmarket SZ 1\nstock 104 SH 019###\nstock 10007 SZ 1#####\n").isSuccess());
    // This code falls under the bond pattern as well and its name holds "债"; only "转债", found once
    // the space is removed, keeps it out of the repo group, so its own product CB is returned.
    kdservice::CInstrumentDetail convertible = instrumentDetail("SH", "019001", "浦发 转债");
    convertible.ProductID = "CB";
    const std::vector<std::pair<kdservice::CInstrumentDetail, std::string>> cases = {
        {instrumentDetail("SH", "019547", "24国债01"), "GC"},
        {instrumentDetail("SZ", "101001", "地方债1"), "R-"},
        {convertible, "CB"},
        {instrumentDetail("SH", "600000", "浦发银行"), ""}};
    for (const auto& c : cases) {
        quotes.knowInstrument(c.first);
        EXPECT_EQ(se::instrumentProduct(quotes, c.first.ExchangeID, c.first.InstrumentID), c.second)
            << c.first.InstrumentName;
    }
    // The type table is a process-wide singleton, so it is emptied again for the tests that
    // follow.
    ASSERT_TRUE(types.parse("").isSuccess());
}

TEST_F(MARKET_DATA_TEST, WithoutAQuoteSubscriberEveryInstrumentHasEmptyColumns) {
    const std::string sh = code("608") + ".SH";
    m_quotes->store({"SH", code("608"), 3001, kDayMs}, {bar(at(20240102), 10)});
    // Taken away after the record is stored: the data exists, but without a subscriber nothing is
    // asked.
    m_strategy->setQuoteSubscriber(nullptr);
    const Result result = call({sh, "nodot"}, "1d", "", "", 0, true, true);
    ASSERT_EQ(result.error, "");
    // Both entries exist, even that of "nodot", which has no market part; column() alone would not
    // show it.
    ASSERT_EQ(result.columns.size(), 2u);
    EXPECT_TRUE(result.column(sh, "close").empty());
    EXPECT_TRUE(result.column("nodot", "close").empty());
    EXPECT_TRUE(m_quotes->queries().empty());
}

}  // namespace
