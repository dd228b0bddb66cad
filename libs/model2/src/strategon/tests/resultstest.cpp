// The strategy's results: the full result built from the output series (per draw style), the
// instant results, their subscribers, painting from a script and of back-test curves, the
// back-test settings exchanged with the host, product group results and the back-test range.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "motorlib/BackTest.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/Clock.h"
#include "utils/DateTime.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <log4cxx/level.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

// Builds a strategy's results in a controlled state and compares them with exact expected values.
// A case creates a strategy through the fixture, writes bars and series into its context, triggers
// a build or a batch through the test access object, then reads the stored results or what the
// subscribers collected. The strategy has to exist before its context is touched, and the bars
// before anything is painted. Marking the first result as sent divides a run in two: batches
// before it give a full result, later ones give instant records. Script loading and direct use of
// Python objects go through the work loop. The back-test range cases stand apart and need neither
// fixture nor engine.
#define RESULTS_TEST KD_ENGINE_SUITE(Results)
#define BACK_TEST_RANGE_TEST KD_ENGINE_SUITE(BackTestRange)

namespace {

constexpr int64_t kDayMs = 86400000;
// Bar 0 lies at 2023-11-14 22:13:20 UTC, not at midnight. The clock of the default back-test
// settings is fixed at the same instant.
constexpr int64_t kFirstBarTime = 1700000000000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The bar is widened to 64 bits by the product with kDayMs, so the multiplication cannot overflow
// an int. Bar 2, for example, gives 1700000000000 + 2 * 86400000 = 1700172800000.
int64_t barTime(int bar) { return kFirstBarTime + bar * kDayMs; }

// Values with NaN compared as equal to NaN.
::testing::AssertionResult sameValues(const std::vector<double>& actual, const std::vector<double>& expected) {
    // The sizes are compared first, and the loop runs only while same holds, so no index passes
    // the end of the shorter vector.
    bool same = actual.size() == expected.size();
    // An expected NaN accepts only NaN. An expected number refuses NaN by itself, because NaN == x
    // is false.
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = std::isnan(expected[i]) ? std::isnan(actual[i]) : actual[i] == expected[i];
    if (same) return ::testing::AssertionSuccess();
    auto text = [](const std::vector<double>& values) {
        std::string out;
        for (const double value : values) out += std::to_string(value) + " ";
        return out;
    };
    return ::testing::AssertionFailure() << "actual: " << text(actual) << "expected: " << text(expected);
}

// What the subscribers of a strategy received.
struct Received {
    // The records are kept by shared pointer, so a test can tell a new build from the old record
    // by comparing addresses.
    std::vector<std::shared_ptr<se::RPCFormulaMetaResult>> full;
    std::vector<std::pair<int, std::shared_ptr<se::RPCFormulaInstantResult>>> instant;  // data type, record

    // The callback captures this, so the Received object must stay alive and in place for as long
    // as batches can still be sent. Of the two records passed, only the description is kept; the
    // result is read from the strategy where it is needed.
    se::IFormula::FullResultCallback onFull() {
        return [this](std::string, const std::shared_ptr<se::RPCFormulaMetaResult>& meta,
                      const std::shared_ptr<se::RPCFormulaResult>&) { full.push_back(meta); };
    }
    se::IFormula::InstantResultCallback onInstant() {
        return [this](std::string, int dataType, const std::shared_ptr<se::RPCFormulaInstantResult>& record) {
            instant.emplace_back(dataType, record);
        };
    }
};

// The instant records of bars 5 to 7, of data type dataType, of the one series "ma" with 1.5 at
// bar 5 and 2.5 at bar 7.
void expectInstantMaBars5To7(const Received& received, int dataType) {
    // A failed ASSERT leaves only this helper. A caller that must not go on wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(received.instant.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(received.instant[i].first, dataType);
        EXPECT_EQ(received.instant[i].second->time.m_nTime, barTime(5 + i));
    }
    // Bar 6 has no value, yet it still gets a record, holding NaN. A gap in a series is therefore
    // sent as a gap, not skipped.
    EXPECT_TRUE(sameValues(received.instant[0].second->values, {1.5}));
    EXPECT_TRUE(sameValues(received.instant[1].second->values, {kNaN}));
    EXPECT_TRUE(sameValues(received.instant[2].second->values, {2.5}));
}

// The host's product data service: answers every code with the same results and records the codes.
class FakeProducts : public se::ProductHelper {
public:
    void getGroupResults(const std::string& code,
                         std::map<int64_t, std::shared_ptr<se::RPCGroupResult>>& results) override {
        asked.push_back(code);
        // The map is copied but its records are shared with the strategy. That lets a test compare
        // record addresses, and notice if filtering had changed the service's own record.
        results = answer;
    }
    std::vector<std::string> asked;
    std::map<int64_t, std::shared_ptr<se::RPCGroupResult>> answer;
};

// Installs a product service in the process-wide slot for one scope. The destructor empties the
// slot instead of restoring an earlier service, so two of these must not be nested; cases that
// expect no service depend on the slot being empty.
class ScopedProducts {
public:
    explicit ScopedProducts(std::shared_ptr<se::ProductHelper> products) {
        se::FormulaEnv::s_productHelper = std::move(products);
    }
    ~ScopedProducts() { se::FormulaEnv::s_productHelper.reset(); }
};

// Holds one current strategy, which context(), access() and giveBars() all work on. gtest makes a
// new fixture object for each test, so nothing here carries over, while the engine itself is
// started once and shared.
class RESULTS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void TearDown() override {
        // Only a strategy with a loaded script is stopped, and on the work loop, where the script
        // was loaded too.
        if (m_loaded) onWork([this] { m_strategy->stop(); });
    }

    se::Strategon& strategy(const se::RPCFormulaParam& param) {
        // A second call replaces the current strategy, which the tests that loop over cases rely
        // on. A reference taken from context() earlier belongs to the previous strategy and must
        // be fetched again.
        m_strategy = createTestStrategy(param);
        return *m_strategy;
    }
    se::Strategon& strategy(const std::string& requestId) { return strategy(testRunParam(requestId)); }

    // A strategy with the script loaded, so that it has its Python context object.
    se::Strategon& loaded(const std::string& requestId, const std::string& source) {
        strategy(requestId);
        m_host.attach(*m_strategy);
        // The file is named after the request id, so two scripts loaded in one test need different
        // ids or the second would take the first one's file name.
        const std::string path = m_scripts.write(requestId + ".py", source);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference. The load runs on the work loop, and its return code, 0 for success,
        // is handed back to this thread.
        EXPECT_EQ(se::runOnLoop<int>(g_workLoop, [&] { return m_strategy->loadFile(path, "key"); }), 0);
        m_loaded = true;
        return *m_strategy;
    }

    // Dereferences m_strategy, so strategy() or loaded() must have been called before.
    se::ContextInfo& context() { return m_strategy->getContextInfo(); }
    // The wrapper is made anew at each call and keeps nothing of its own that a test relies on;
    // what is set through one is seen through the next.
    se::StrategonTestAccess access() { return se::StrategonTestAccess(*m_strategy); }

    // count daily bars in the context and in the time line.
    void giveBars(int count) {
        // The bar times live in two places, the time line and the context, and both are filled
        // here so that they agree. With count 5 the line holds bars 0 to 4 and lastIndex is 4.
        se::CPythonSyncCache& line = access().syncCache();
        line.times.clear();
        for (int i = 0; i < count; ++i) line.times.push_back(barTime(i));
        line.lastIndex = count - 1;
        line.historyMerged = true;
        context().bar_timetags = line.times;
        context().time_tick_size.set(count);
    }

    // An output series of a style with values at some bars.
    void addSeries(const std::string& name, int style, const std::map<int, double>& values, int colour = 0) {
        // Writes the context's maps directly instead of calling paint. Bars not listed therefore
        // get no entry at all, where paint would store NaN, and neither the axis setting nor the
        // colour-given mark is set. A build or an instant record has to cope with the missing bars
        // itself.
        se::ContextInfo& c = context();
        c.series_styles[name] = style;
        c.series_colors[name] = colour;
        for (const auto& value : values) c.series_values[name][barTime(value.first)] = value.second;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the strategy before the
    // host record and the script folder it was used with.
    TempFolder m_scripts;
    HostRecord m_host;
    std::shared_ptr<se::Strategon> m_strategy;
    bool m_loaded = false;
};

TEST_F(RESULTS_TEST, WithoutSeriesTheFullResultHasOnlyBars) {
    strategy("no_series_1");
    giveBars(3);
    // Set to a wrong count on purpose: the last check finds 3 again, which can only come from the
    // build.
    context().time_tick_size.set(0);  // the build counts the bars afresh
    access().buildResults();
    const auto meta = m_strategy->getMetaResult();
    const auto result = m_strategy->getResult();
    EXPECT_EQ(meta->seriesCount, 0);
    EXPECT_TRUE(meta->names.empty());
    ASSERT_EQ(result->timetags.size(), 3u);
    EXPECT_EQ(result->timetags[2].m_nTime, barTime(2));
    EXPECT_EQ(result->timetags[2].m_nSequence, 0);
    // One flag per bar, here 1 for all three, although there is no series to draw.
    EXPECT_EQ(result->barFlags, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(result->columnSlots.empty());
    EXPECT_TRUE(result->valueLists.empty());
    EXPECT_TRUE(result->textLists.empty());
    EXPECT_EQ(context().time_tick_size.get(), 3);
}

// Series of style 42 are merged into one description, whose name joins theirs with commas. The
// comma is also the character that paint refuses in a series name. Series "d" of style 0 keeps a
// description of its own.
TEST_F(RESULTS_TEST, GroupedSeriesShareOneDescription) {
    strategy("grouped_1");
    giveBars(2);
    // Each series gets its own colour and its own pattern of bars, so a swapped column would show
    // up in the colours or in the values.
    addSeries("a", 42, {{0, 1.0}}, 11);
    addSeries("b", 42, {{1, 2.0}}, 12);
    addSeries("c", 42, {{0, 3.0}, {1, 4.0}}, 13);
    addSeries("d", 0, {{1, 5.0}}, 14);
    context().series_noaxis["b"] = 1;
    context().series_color_given["a"] = true;
    access().buildResults();

    const auto meta = m_strategy->getMetaResult();
    EXPECT_EQ(meta->seriesCount, 2);  // four series, two of them inside the group
    EXPECT_EQ(meta->names, (std::vector<std::string>{"a,b,c", "d"}));
    // The group lists the three columns 0 to 2 of its members and "d" lists column 3. Descriptions
    // and columns are thus counted separately: two of the first, four of the second.
    EXPECT_EQ(meta->columns, (std::vector<std::vector<int>>{{0, 1, 2}, {3}}));
    EXPECT_EQ(meta->styles, (std::vector<int>{42, 0}));
    EXPECT_EQ(meta->colours, (std::vector<int>{11, 12, 13, 14}));  // one per series
    // This list has one entry per description, unlike the colours above. The mark set on "a" alone
    // shows up as the group's.
    EXPECT_EQ(meta->colourGiven, (std::vector<int>{1, 0}));
    EXPECT_EQ(meta->flag1, (std::vector<int>{1, 0}));
    EXPECT_EQ(meta->flag2, (std::vector<int>{1, 1}));
    EXPECT_EQ(meta->flag3, (std::vector<int>{1, 0}));

    const auto result = m_strategy->getResult();
    EXPECT_EQ(result->columnSlots, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(result->columnKinds, (std::vector<int>{0, 0, 0, 0}));
    // The axis setting stays per column even inside a group: only "b", in column 1, was marked.
    EXPECT_EQ(result->noAxis, (std::vector<int>{0, 1, 0, 0}));
    ASSERT_EQ(result->valueLists.size(), 4u);
    // The lists are as long as the bars, and a bar without a value is filled with NaN, so index
    // and bar always match here.
    EXPECT_TRUE(sameValues(result->valueLists[0], {1.0, kNaN}));
    EXPECT_TRUE(sameValues(result->valueLists[1], {kNaN, 2.0}));
    EXPECT_TRUE(sameValues(result->valueLists[2], {3.0, 4.0}));
    EXPECT_TRUE(sameValues(result->valueLists[3], {kNaN, 5.0}));
}

TEST_F(RESULTS_TEST, PerformanceFiguresShowOnlyInABackTest) {
    strategy("figures_1");
    giveBars(1);
    // Added neither in display order nor in front by name, so that the order found after the build
    // says something about how it was made.
    addSeries("夏普比率", 7, {{0, 1.5}});
    addSeries("年化收益", 7, {{0, 0.1}});
    addSeries("ma", 0, {{0, 10.0}});

    access().buildResults();
    EXPECT_EQ(access().seriesOrder(), std::vector<std::string>{"ma"});
    EXPECT_EQ(m_strategy->getMetaResult()->names, std::vector<std::string>{"ma"});
    // The count and the list of names differ here: three series are counted, one is described.
    // Code that loops over the names must not use seriesCount as the limit.
    EXPECT_EQ(m_strategy->getMetaResult()->seriesCount, 3);  // still counted
    EXPECT_EQ(m_strategy->getResult()->valueLists.size(), 1u);

    // The same strategy is built again, so the order has to be made afresh; an appended order
    // would hold "ma" twice. In UTF-8 byte order the names would sort as ma, 夏普比率, 年化收益, so the
    // list expected below cannot come from sorting by name alone.
    context().do_back_test = true;
    access().buildResults();
    // The figures first, in their display order, then the other series by name.
    EXPECT_EQ(access().seriesOrder(), (std::vector<std::string>{"年化收益", "夏普比率", "ma"}));
    EXPECT_EQ(m_strategy->getMetaResult()->names, (std::vector<std::string>{"年化收益", "夏普比率", "ma"}));
}

// Four bars of one drawing series "s": bar 0 has a value but no condition, bar 1 a true and bar 2
// a false condition, bar 3 nothing. Extra lines hold 20/21 and 30/31, texts "t"/"u".
TEST_F(RESULTS_TEST, DrawingSeriesGiveTheirColumnsInStyleOrder) {
    struct Case {
        // One row per style. Slots and kinds describe the columns of the full result, the two list
        // fields hold their contents per bar, and the last two fields hold the instant record of
        // bar 1.
        int style;
        std::vector<int> slots;
        std::vector<int> kinds;
        int colourGiven;
        std::vector<std::vector<double>> valueLists;
        std::vector<std::vector<std::string>> textLists;
        std::vector<double> instantAtBar1;
        std::vector<std::string> instantTextsAtBar1;
    };
    // Values the columns should hold at bars 0 to 3. The condition decides whether a bar is drawn:
    // bar 0 has none and gives 0 everywhere, although the series has 99 there. At bar 2 the
    // condition is false, so its column holds 0, but the other columns still carry 11, 21 and 31.
    const std::vector<double> cond{0, 1, 0, 0}, value{0, 10, 11, 0}, first{0, 20, 21, 0}, second{0, 30, 31, 0};
    // A slot is the index within the list that the kind selects. In the style 13 row the third
    // column has kind 3 and slot 0, which is the first text list, while the columns of kinds 2 and
    // 0 take value lists 0 and 1. Styles 19 and 26 hold the same numbers but place the series' own
    // value differently: before the extra line in 19, after it in 26.
    const Case cases[] = {
        {13, {0, 1, 0}, {2, 0, 3}, 0, {cond, value}, {{"", "t", "u", ""}}, {1, 10}, {"t"}},
        {19, {0, 1, 2}, {2, 0, 0}, 1, {cond, value, first}, {}, {1, 10, 20}, {}},
        {26, {0, 1, 2}, {2, 0, 1}, 0, {cond, first, value}, {}, {1, 20, 10}, {}},
        {28, {0, 1, 2, 3}, {2, 0, 0, 1}, 0, {cond, first, second, value}, {}, {1, 20, 30, 10}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        strategy("drawing_" + std::to_string(c.style));
        giveBars(4);
        // The 99 at bar 0 has no condition beside it and must appear nowhere in the result.
        addSeries("s", c.style, {{0, 99.0}, {1, 10.0}, {2, 11.0}});
        se::ContextInfo& ctx = context();
        // Set for every style, but only the row of style 19 reports the colour as given.
        ctx.series_color_given["s"] = true;
        ctx.series_noaxis["s"] = 1;
        ctx.series_conditions["s"] = {{barTime(1), 1.0}, {barTime(2), 0.0}};
        // Every style is offered both extra lines, and the build takes what the style needs: none
        // for 13, the first for 19 and 26, both for 28.
        ctx.series_extra_values["s"] = {{{barTime(1), 20.0}, {barTime(2), 21.0}}, {{barTime(1), 30.0}, {barTime(2), 31.0}}};
        // The text "x" at bar 0 meets the same rule as the value 99: without a condition it is
        // dropped, and the text list starts with an empty string.
        ctx.series_texts["s"] = {{barTime(0), "x"}, {barTime(1), "t"}, {barTime(2), "u"}};
        access().buildResults();

        const auto meta = m_strategy->getMetaResult();
        const auto result = m_strategy->getResult();
        EXPECT_EQ(meta->seriesCount, 1);
        EXPECT_EQ(meta->styles, std::vector<int>{c.style});
        EXPECT_EQ(meta->colourGiven, std::vector<int>{c.colourGiven});
        ASSERT_EQ(meta->columns.size(), 1u);
        EXPECT_EQ(meta->columns[0].size(), c.slots.size());
        EXPECT_EQ(result->columnSlots, c.slots);
        EXPECT_EQ(result->columnKinds, c.kinds);
        EXPECT_EQ(result->noAxis, std::vector<int>(c.slots.size(), 1));
        EXPECT_EQ(result->valueLists, c.valueLists);  // no value list of its own
        EXPECT_EQ(result->textLists, c.textLists);

        auto record = std::make_shared<se::RPCFormulaInstantResult>();
        access().genRealtimeResult(record, 1);
        EXPECT_EQ(record->time.m_nTime, barTime(1));
        EXPECT_TRUE(sameValues(record->values, c.instantAtBar1));
        EXPECT_EQ(record->texts, c.instantTextsAtBar1);
        // Bar 3 has no data. The full result fills such a bar with 0, but the instant record gives
        // NaN for the same columns; only the texts are empty in both. The record keeps its full
        // width, so a receiver can still match values to columns.
        auto absent = std::make_shared<se::RPCFormulaInstantResult>();
        access().genRealtimeResult(absent, 3);
        EXPECT_TRUE(sameValues(absent->values, std::vector<double>(c.instantAtBar1.size(), kNaN)));
        EXPECT_EQ(absent->texts, std::vector<std::string>(c.instantTextsAtBar1.size(), ""));
    }
}

TEST_F(RESULTS_TEST, TextSeriesHasATextColumnAndAValueListNoColumnNames) {
    strategy("text_1");
    giveBars(3);
    // Style 0 is passed, but a text value turns the series into style 44, as the check on the
    // styles shows.
    context().paint("note", std::string("hi"), 1, 0, "", 1);
    access().buildResults();
    const auto meta = m_strategy->getMetaResult();
    const auto result = m_strategy->getResult();
    EXPECT_EQ(meta->styles, std::vector<int>{44});
    EXPECT_EQ(meta->columns, std::vector<std::vector<int>>{{0}});
    EXPECT_EQ(result->columnSlots, std::vector<int>{0});
    EXPECT_EQ(result->columnKinds, std::vector<int>{3});
    EXPECT_EQ(result->textLists, (std::vector<std::vector<std::string>>{{"", "hi", ""}}));
    // The text column is the only column, and it points into the text lists. The value list beside
    // it is referred to by no column; it holds 0 at the painted bar and NaN elsewhere.
    ASSERT_EQ(result->valueLists.size(), 1u);
    EXPECT_TRUE(sameValues(result->valueLists[0], {kNaN, 0.0, kNaN}));

    auto record = std::make_shared<se::RPCFormulaInstantResult>();
    access().genRealtimeResult(record, 1);
    EXPECT_TRUE(sameValues(record->values, {0.0}));
    EXPECT_EQ(record->texts, std::vector<std::string>{"hi"});
    auto absent = std::make_shared<se::RPCFormulaInstantResult>();
    access().genRealtimeResult(absent, 2);
    EXPECT_TRUE(sameValues(absent->values, {kNaN}));
    EXPECT_EQ(absent->texts, std::vector<std::string>{""});

    // Index 3 is one past the last of three bars. The record then stays as it was made, with time
    // 0 and no values, which differs from a bar inside the range that merely has no data.
    auto outside = std::make_shared<se::RPCFormulaInstantResult>();
    access().genRealtimeResult(outside, 3);
    EXPECT_EQ(outside->time.m_nTime, 0);
    EXPECT_TRUE(outside->values.empty());
}

TEST_F(RESULTS_TEST, LaterRunsEmitOneInstantResultPerBarUpToTheCurrentBar) {
    se::Strategon& s = strategy("instant_1");
    giveBars(10);
    addSeries("ma", 0, {{5, 1.5}, {7, 2.5}});
    Received received;
    s.subscribeResult(received.onFull(), received.onInstant());
    // Nothing has been sent yet, so this batch goes out as one full result.
    access().sendFormulaResult(0, 0);
    ASSERT_EQ(received.full.size(), 1u);
    // The test sets the mark by hand. From here on a batch gives instant records.
    access().setFirstResultSent(true);

    utils::ScopedLogCapture log(se::engineLogger());
    // The batch starts at the bar passed to sendFormulaResult and ends at the current bar, both
    // included: 5 to 7 gives three records, although bars 8 and 9 exist too.
    context().current_bar.set(7);
    access().sendFormulaResult(5, 2);
    ASSERT_NO_FATAL_FAILURE(expectInstantMaBars5To7(received, 2));
    // Bars 5 and 7 log a value line each. Bar 6 has only NaN and logs the error line instead, but
    // its record is still sent.
    EXPECT_EQ(log.matching("real time data reqid: instant_1 data=").size(), 2u);
    EXPECT_EQ(log.matching("realtime data reqid: instant_1 error ").size(), 1u);
    EXPECT_TRUE(log.matching("python realtimeCallback").empty());  // data type 2, and the switch is off

    // The current bar 4 lies before the first bar 5, so the range is empty and the count stays at
    // 3.
    context().current_bar.set(4);
    access().sendFormulaResult(5, 2);
    EXPECT_EQ(received.instant.size(), 3u);

    // Realtime data is logged per bar when the context's switch is on; a history batch after the
    // first result gives instant results too.
    context().realtime_log = 1;
    // First and current bar are equal, so each of the two batches covers one bar. Their records
    // follow the three from before, at indexes 3 and 4.
    context().current_bar.set(5);
    access().sendFormulaResult(5, 1);
    access().sendFormulaResult(5, 0);
    // Two batches ran with the switch on, but only the one of data type 1 writes this line.
    EXPECT_EQ(log.matching("python realtimeCallback instant_1").size(), 1u);
    ASSERT_EQ(received.instant.size(), 5u);
    EXPECT_EQ(received.instant[3].first, 1);
    EXPECT_EQ(received.instant[4].first, 0);
    EXPECT_EQ(received.full.size(), 1u);
}

// Each realtime bar's record is built and logged whoever subscribed: a host with only a full-result
// callback, or none, sees the same log lines, bar by bar, as one with an instant callback.
TEST_F(RESULTS_TEST, RealtimeBarsAreLoggedWhateverTheSubscribers) {
    const struct {
        const char* label;
        bool full;
        bool instant;
    } cases[] = {{"full and instant", true, true}, {"full only", true, false}, {"none", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        se::Strategon& s = strategy(std::string("logged_") + (c.full ? "f" : "") + (c.instant ? "i" : ""));
        const std::string id = s.getRequestId();
        giveBars(10);
        addSeries("ma", 0, {{5, 1.5}, {7, 2.5}});
        Received received;
        // A null instant callback is allowed and means that this subscriber gets no instant
        // records. In the third case nobody subscribes at all.
        if (c.full) s.subscribeResult(received.onFull(), c.instant ? received.onInstant() : nullptr);
        access().sendFormulaResult(0, 0);
        access().setFirstResultSent(true);
        context().realtime_log = 1;
        context().current_bar.set(7);

        // Capturing starts after the first batch, so its history lines cannot mix with those of
        // the realtime batch.
        utils::ScopedLogCapture log(se::engineLogger());
        access().sendFormulaResult(5, 1);
        std::vector<std::string> lines;
        for (const utils::CapturedLine& line : log.lines())
            if (line.text.find("real") != std::string::npos) lines.push_back(line.text);
        // The order matters as well as the content: the value line or error line of a bar comes
        // straight before its callback line, and the next bar follows. Writing all value lines
        // first and the callback lines after would fail here.
        EXPECT_EQ(lines, (std::vector<std::string>{"real time data reqid: " + id + " data=1.5 ",
                                                   "python realtimeCallback " + id,
                                                   "realtime data reqid: " + id + " error ",
                                                   "python realtimeCallback " + id,
                                                   "real time data reqid: " + id + " data=2.5 ",
                                                   "python realtimeCallback " + id}));
        EXPECT_EQ(received.full.size(), c.full ? 1u : 0u);
        EXPECT_EQ(received.instant.size(), c.instant ? 3u : 0u);
    }
}

// With no subscriber and no painted series a batch builds no record, but the realtime switch still
// logs one line per bar of realtime data, and only of realtime data.
TEST_F(RESULTS_TEST, RealtimeCallbackLinesNeedNeitherSubscriberNorSeries) {
    // Of the four rows only data type 1 with the switch on writes lines, three for bars 5 to 7.
    // The others change one condition at a time: the switch is off, or the data type is 2 or 0.
    const struct {
        int dataType;
        int realtimeLog;
        size_t lines;
    } cases[] = {{1, 1, 3}, {1, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("data type " + std::to_string(c.dataType) + ", switch " + std::to_string(c.realtimeLog));
        se::Strategon& s = strategy("callback_lines_" + std::to_string(c.dataType) + std::to_string(c.realtimeLog));
        // No series is added and nobody subscribes, so the callback lines cannot be a by-product
        // of building records.
        giveBars(10);
        access().sendFormulaResult(0, 0);
        access().setFirstResultSent(true);
        context().realtime_log = c.realtimeLog;
        context().current_bar.set(7);

        utils::ScopedLogCapture log(se::engineLogger());
        access().sendFormulaResult(5, c.dataType);
        std::vector<std::string> lines;
        for (const utils::CapturedLine& line : log.lines())
            if (line.text.find("real") != std::string::npos) lines.push_back(line.text);
        // Parentheses choose the constructor of count and value: c.lines copies of the same line,
        // or an empty list for 0.
        EXPECT_EQ(lines, std::vector<std::string>(c.lines, "python realtimeCallback " + s.getRequestId()));
    }
}

// Who listens is read at each batch: an instant subscriber connected after a batch that nobody
// received gets every record of the next one, values and all, also when INFO is off and no line
// needs the values.
TEST_F(RESULTS_TEST, AnInstantSubscriberConnectedLaterGetsFullRecordsWhateverTheLogLevel) {
    for (const bool infoOn : {true, false}) {
        SCOPED_TRACE(infoOn ? "INFO on" : "INFO off");
        se::Strategon& s = strategy(infoOn ? "late_instant_info" : "late_instant_warn");
        giveBars(10);
        addSeries("ma", 0, {{5, 1.5}, {7, 2.5}});
        access().sendFormulaResult(0, 0);
        access().setFirstResultSent(true);
        context().realtime_log = 1;
        context().current_bar.set(7);
        utils::ScopedLogCapture log(se::engineLogger());  // restores the logger's level after
        // The level is changed after the capture object exists, so that the level it restores is
        // the one from before the test.
        if (!infoOn) se::engineLogger()->setLevel(log4cxx::Level::getWarn());

        // Nobody listens to this batch. It is there so that a decision made now and kept for later
        // would leave the next batch without records.
        access().sendFormulaResult(5, 1);
        Received received;
        s.subscribeResult(nullptr, received.onInstant());
        access().sendFormulaResult(5, 1);

        // Three records and not six: the batch sent before the subscription is not delivered
        // afterwards.
        expectInstantMaBars5To7(received, 1);
        // Two batches of three bars, each bar a value line and a callback line; none below INFO.
        EXPECT_EQ(log.matching("real").size(), infoOn ? 12u : 0u);
    }
}

TEST_F(RESULTS_TEST, FirstHistoryResultIsEmittedUnlessTheRunIsSynchronous) {
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "synchronous" : "asynchronous");
        se::Strategon& s = strategy(sync ? "full_sync_1" : "full_async_1");
        giveBars(2);
        addSeries("ma", 0, {{0, 1.0}});
        // Must be set before the batch, because the batch decides by it whether the full-result
        // callback is called.
        access().setSyncRun(sync);
        Received received;
        s.subscribeResult(received.onFull(), received.onInstant());
        utils::ScopedLogCapture log(se::engineLogger());
        access().sendFormulaResult(0, 0);
        // A synchronous run only leaves out the callback. The result is built and the history line
        // is logged in both cases, which the next checks confirm.
        EXPECT_EQ(received.full.size(), sync ? 0u : 1u);
        EXPECT_EQ(log.matching("python historyCallback " + s.getRequestId()).size(), 1u);
        // The host reads the result itself.
        EXPECT_EQ(s.getMetaResult()->names, std::vector<std::string>{"ma"});
        EXPECT_EQ(s.getResult()->timetags.size(), 2u);

        access().setFirstResultSent(true);
        // First and current bar are both 0, so exactly one record is expected.
        context().current_bar.set(0);
        access().sendFormulaResult(0, 2);
        EXPECT_EQ(received.instant.size(), 1u);  // instant results also in synchronous runs
    }
}

TEST_F(RESULTS_TEST, LateSubscriberMakesEverySubscriberReceiveAFreshFullResult) {
    se::Strategon& s = strategy("late_1");
    giveBars(2);
    addSeries("ma", 0, {{0, 1.0}});
    Received first, second, third;
    const int firstId = s.subscribeResult(first.onFull(), first.onInstant());
    access().sendFormulaResult(0, 0);
    access().setFirstResultSent(true);
    ASSERT_EQ(first.full.size(), 1u);

    // Connecting a full-result callback after the first result was sent causes a new build at
    // once, without another batch. It goes to everybody connected: the first subscriber then has
    // two results, the new one has one.
    const int secondId = s.subscribeResult(second.onFull(), nullptr);
    EXPECT_GT(secondId, firstId);
    ASSERT_EQ(first.full.size(), 2u);
    ASSERT_EQ(second.full.size(), 1u);
    // Subscribers may keep a description they received, so a rebuild must make a new object
    // instead of writing into the old one. Both subscribers share the new one.
    EXPECT_NE(first.full[0], first.full[1]);  // a new build; the old record stays as it was
    EXPECT_EQ(first.full[0]->names, std::vector<std::string>{"ma"});
    EXPECT_EQ(second.full[0], first.full[1]);

    // Without a full-result callback nothing is rebuilt; an unsubscribed id hears nothing more.
    s.subscribeResult(nullptr, third.onInstant());
    EXPECT_EQ(second.full.size(), 1u);
    // After this only the second and the third subscription remain, so the rebuild caused by the
    // next one must not reach the first.
    s.unsubscribeResult(firstId);
    // The object "third" now stands behind two subscriptions, one with only an instant callback
    // and this one with only a full-result callback. Its two counters are therefore fed by
    // different ids.
    const int fourthId = s.subscribeResult(third.onFull(), nullptr);
    EXPECT_GT(fourthId, secondId);
    EXPECT_EQ(first.full.size(), 2u);
    EXPECT_EQ(second.full.size(), 2u);
    EXPECT_EQ(third.full.size(), 1u);

    // The subscribers without an instant callback are skipped.
    context().current_bar.set(1);
    access().sendFormulaResult(1, 2);
    // The first subscriber did have an instant callback, so the 0 here comes from its being
    // unsubscribed. The record in "third" arrives through its instant-only subscription.
    EXPECT_EQ(first.instant.size(), 0u);
    EXPECT_EQ(third.instant.size(), 1u);
}

TEST_F(RESULTS_TEST, PaintFromAScriptWritesItsBarAndNaNElsewhere) {
    // An index of -1 paints at the current bar and other indexes name a bar. With five bars 0 to
    // 4, the indexes 5 and -2 name none.
    se::Strategon& s = loaded("paint_1", R"(
seen = []
def handlebar(C):
    C.paint('fixed', 3.0, 1, 0, 'red')
    C.paint('note', 'hi', 4, 0)
    if C.current_bar == 2:
        C.paint('close', 12.5, -1, 5, noasix=0)
    C.paint('a,b', 1.0, -1, 0)
    C.paint('far', 1.0, 5, 0)
    C.paint('far', 1.0, -2, 0)
    seen.append((C.barpos, C.current_bar, C.get_bar_timetag(C.current_bar), C.get_bar_timetag(-5),
                 C.get_bar_timetag(10**6)))
)");
    giveBars(5);
    // The handler runs once for each of the bars 0 to 4, which is why five entries are expected in
    // the script's list further down.
    onWork([&] { s.run(0, 0, 4); });
    EXPECT_FALSE(access().finished());

    const se::ContextInfo& c = context();
    // A refused paint must leave no trace, not even an empty series, whether the index or the name
    // was wrong.
    EXPECT_EQ(c.series_values.count("far"), 0u);
    EXPECT_EQ(c.series_values.count("a,b"), 0u);
    ASSERT_EQ(c.series_values.count("close"), 1u);
    // Painting one bar also stores NaN for the others, so the maps hold five entries and can be
    // read off in bar order without the bar times.
    std::vector<double> close, fixed;
    for (const auto& value : c.series_values.at("close")) close.push_back(value.second);
    for (const auto& value : c.series_values.at("fixed")) fixed.push_back(value.second);
    EXPECT_TRUE(sameValues(close, {kNaN, kNaN, 12.5, kNaN, kNaN}));
    EXPECT_TRUE(sameValues(fixed, {kNaN, 3.0, kNaN, kNaN, kNaN}));
    EXPECT_EQ(c.series_styles.at("close"), 5);
    // The script passed 0 for "close" under the keyword noasix, spelled like that. "fixed" did not
    // pass it and got the default 1.
    EXPECT_EQ(c.series_noaxis.at("close"), 0);
    EXPECT_EQ(c.series_noaxis.at("fixed"), 1);
    EXPECT_EQ(c.series_texts.at("note").at(barTime(4)), "hi");
    EXPECT_EQ(c.series_styles.at("note"), 44);

    // A named colour is the script's; the others take the free colours in order.
    EXPECT_EQ(c.series_colors.at("fixed"), 255);
    EXPECT_TRUE(c.series_color_given.at("fixed"));
    // Free colours are given out in the order of first painting: "note" is painted at bar 0 and
    // takes the first, "close" appears only at bar 2 and takes the second. "fixed" named its
    // colour and uses up none of them.
    EXPECT_EQ(c.series_colors.at("note"), 0xFFFFFF);
    EXPECT_EQ(c.series_colors.at("close"), 0xFF0000);
    EXPECT_FALSE(c.series_color_given.at("close"));

    // The refused name is reported once, at bar 0.
    ASSERT_EQ(m_host.messages().size(), 1u);
    EXPECT_EQ(m_host.messages()[0], (std::pair<int, std::string>{23, "a,b: 系统约定输出变量名不能包含','!"}));

    using Seen = std::tuple<int, int, int64_t, int64_t, int64_t>;
    std::vector<Seen> seen;
    // Python objects are touched only inside the lambda on the work loop. The cast makes plain C++
    // tuples there, so the checks below need no Python.
    onWork([&] { seen = access().module().get().attr("seen").cast<std::vector<Seen>>(); });
    ASSERT_EQ(seen.size(), 5u);
    // Indexes outside the bars are clamped when a bar time is asked for: -5 gives bar 0 and
    // 1000000 gives the last bar, 4. Painting behaves differently and ignores an index that names
    // no bar.
    EXPECT_EQ(seen[3], Seen(3, 3, barTime(3), barTime(0), barTime(4)));
}

// giveBars is not called here. With no bar to clamp to, a bar time is 0, and -1 does not reach
// before the start of an empty list.
TEST_F(RESULTS_TEST, ContextWithoutBarsPaintsNothingAndHasNoBarTimes) {
    strategy("no_bars_1");
    se::ContextInfo& c = context();
    c.paint("ma", 1.0, -1, 0, "", 1);
    c.paint("note", std::string("x"), 0, 0, "", 1);
    EXPECT_TRUE(c.series_values.empty());
    EXPECT_TRUE(c.series_styles.empty());
    EXPECT_EQ(c.getBarTimetag(0), 0);
    EXPECT_EQ(c.getBarTimetag(-1), 0);
}

TEST_F(RESULTS_TEST, ClearedSeriesAreDrawnAfreshWithTheSameColours) {
    strategy("clear_1");
    giveBars(2);
    se::ContextInfo& c = context();
    c.paint("ma", 1.0, 0, 0, "", 1);
    // Kept as a number, because the clear that follows empties the map it comes from.
    const int colour = c.series_colors.at("ma");
    c.clearOutputSeries();
    EXPECT_TRUE(c.series_values.empty());
    EXPECT_TRUE(c.series_styles.empty());
    EXPECT_TRUE(c.series_colors.empty());
    // Style and axis setting differ from the first painting, so the style found afterwards must be
    // the new one. Only the colour outlives the clear, which keeps a line's colour steady when a
    // chart is drawn again.
    c.paint("ma", 2.0, 1, 3, "", 0);
    EXPECT_EQ(c.series_colors.at("ma"), colour);
    EXPECT_EQ(c.series_styles.at("ma"), 3);
}

TEST_F(RESULTS_TEST, BackTestCurvesArePaintedCutAtTheBars) {
    se::Strategon& s = strategy("curves_1");
    giveBars(3);
    // Lengths of 4, 2 and 5 against three bars: the longer curves lose their tail and the short
    // one is filled with NaN at bar 2.
    std::map<std::string, std::vector<double>> curves{
        {"基准净值", {1.0, 1.1, 1.2, 1.3}}, {"单位净值", {1.0, 0.9}}, {"最大回撤率", {0.1, 0.2, 0.3, 0.4, 0.5}}};
    s.paintBackTestIndex(curves);

    const se::ContextInfo& c = context();
    struct Expected {
        const char* name;
        int style;
        int noAxis;
        std::vector<double> values;
    };
    // The two net value curves are plain lines of style 0. The third curve is a figure of style 7
    // and is the only one with axis setting 0.
    const Expected expected[] = {{"基准净值", 0, 1, {1.0, 1.1, 1.2}},
                                 {"单位净值", 0, 1, {1.0, 0.9, kNaN}},
                                 {"最大回撤率", 7, 0, {0.1, 0.2, 0.3}}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.series_styles.at(e.name), e.style);
        EXPECT_EQ(c.series_noaxis.at(e.name), e.noAxis);
        EXPECT_FALSE(c.series_color_given.at(e.name));
        std::vector<double> values;
        for (const auto& value : c.series_values.at(e.name)) values.push_back(value.second);
        EXPECT_TRUE(sameValues(values, e.values));
    }
    // An empty set of curves adds nothing and also removes nothing: the three painted before are
    // still there.
    std::map<std::string, std::vector<double>> none;
    s.paintBackTestIndex(none);
    EXPECT_EQ(c.series_styles.size(), 3u);
}

TEST_F(RESULTS_TEST, BackTestSettingsTakeDefaultsAndAddTheBenchmarkToTheUniverse) {
    // The default range depends on the current time, so the clock is fixed. It ends with the last
    // second of that day and starts one year earlier at midnight: 20221114000000 to
    // 20231114235959.
    utils::ScopedTestClock clock(1700000000000);
    se::Strategon& s = loaded("settings_1", "x = 1\n");
    auto param = std::make_shared<se::BackTestParam>();
    param->m_dCapital = 1000000;
    onWork([&] { s.setBackTest(std::make_shared<se::BackTest>(param)); });
    se::ContextInfo& c = context();
    // With -1 in the script's context the capital counts as not set, and the host's 1000000 is
    // taken over.
    c.capital = -1;
    // Does not contain the benchmark, so the exchange has to add it, after the entries that are
    // already there.
    c.universe = {"000001.SZ"};
    se::TradeCostSettings& costs = *c.trade_costs;
    costs.slippage_type = 1;
    // Three different values, so that the check can tell which one reaches the host's single
    // slippage field: the middle one, 0.25.
    costs.slippage_values = {0.5, 0.25, 0.125};
    costs.commission_type = 2;
    costs.open_tax = 0.001;
    costs.close_tax = 0.002;
    costs.open_commission = 0.003;
    costs.close_commission = 0.004;
    costs.close_tdaycommission = 0.005;
    costs.min_commission = 5;
    costs.margin_ratio = 0.12;
    onWork([&] { access().syncBackTestParam(); });

    EXPECT_EQ(c.capital, 1000000);
    EXPECT_EQ(param->m_strStartTime, "20221114000000");
    EXPECT_EQ(param->m_strEndTime, "20231114235959");
    // Defaults are written to both sides, so the script's context and the host's parameters agree
    // afterwards.
    EXPECT_EQ(c.start, param->m_strStartTime);
    EXPECT_EQ(c.end, param->m_strEndTime);
    EXPECT_EQ(param->m_strBenchmark, "600000.SH");
    EXPECT_EQ(c.benchmark, "600000.SH");
    EXPECT_EQ(c.universe, (std::vector<std::string>{"000001.SZ", "600000.SH"}));
    // The costs go back to the host's parameters.
    EXPECT_EQ(param->m_nSlippageType, 1);
    EXPECT_EQ(param->m_dSlippage, 0.25);
    EXPECT_EQ(param->m_nCommissionType, 2);
    EXPECT_EQ(param->m_dOpenTax, 0.001);
    EXPECT_EQ(param->m_dCloseTax, 0.002);
    EXPECT_EQ(param->m_dOpenCommission, 0.003);
    EXPECT_EQ(param->m_dCloseCommission, 0.004);
    EXPECT_EQ(param->m_dCloseTodayCommission, 0.005);
    EXPECT_EQ(param->m_dMinCommission, 5);
    EXPECT_EQ(param->m_dMarginRatio, 0.12);
}

TEST_F(RESULTS_TEST, BackTestSettingsOfTheScriptGoToTheHost) {
    se::Strategon& s = loaded("settings_2", "x = 1\n");
    auto param = std::make_shared<se::BackTestParam>();
    param->m_dCapital = 1000000;
    // The host sets its own values first, so the checks show that what the script writes replaces
    // them and does not just fill gaps.
    param->m_strStartTime = "20200101000000";
    param->m_strBenchmark = "000905.SH";
    onWork([&] { s.setBackTest(std::make_shared<se::BackTest>(param)); });
    // The settings are written through the script's Python object, as a script would do it. The
    // exchange runs in the same step on the work loop, after the writes it has to pick up.
    onWork([&] {
        const py::object& script = access().pyContext().get();
        script.attr("capital") = 250000;
        script.attr("start") = "20240102";
        script.attr("benchmark") = "000300.SH";
        access().syncBackTestParam();
    });
    const se::ContextInfo& c = context();
    EXPECT_EQ(param->m_dCapital, 250000);
    // The short form of the date is passed on as written, without a time added.
    EXPECT_EQ(param->m_strStartTime, "20240102");
    EXPECT_EQ(param->m_strBenchmark, "000300.SH");
    EXPECT_EQ(c.benchmark, "000300.SH");
    EXPECT_EQ(c.universe.back(), "000300.SH");

    // A setting of the wrong type is refused when the script writes it; the one before holds.
    onWork([&] {
        // The error is caught inside the lambda, because it carries a Python error and has to be
        // examined where Python may be used. ADD_FAILURE covers the case where the assignment goes
        // through.
        try {
            access().pyContext().get().attr("capital") = "lots";
            ADD_FAILURE() << "no error";
        } catch (const py::error_already_set& error) {
            EXPECT_TRUE(error.matches(PyExc_TypeError)) << error.what();
        }
        // Exchanges once more after the refused write, to show that 250000 is still the value held
        // and not just one left over in the host's record.
        access().syncBackTestParam();
    });
    EXPECT_EQ(param->m_dCapital, 250000);
}

TEST_F(RESULTS_TEST, ProductGroupResultsGiveNetValuesPerBar) {
    auto products = std::make_shared<FakeProducts>();
    // Fills tables 0 and 2 with the same balances. A sum over both would then give twice the
    // expected net value.
    auto holdings = [](std::map<std::string, double> balances) {
        auto record = std::make_shared<se::RPCGroupResult>();
        for (const auto& balance : balances) {
            record->tables[0][balance.first].trade_balance = balance.second;
            record->tables[2][balance.first].trade_balance = balance.second;
        }
        return record;
    };
    // Four situations by bar: a normal sum, a sum of zero, a record without holdings and a null
    // record. Bar 4, given later, has no answer at all.
    products->answer = {{barTime(0), holdings({{"600000.SH", 100}, {"IF2401.IF", 50}})},
                        {barTime(1), holdings({{"600000.SH", 30}, {"IF2401.IF", -30}})},  // sums to 0
                        {barTime(2), holdings({})},
                        {barTime(3), nullptr}};
    ScopedProducts installed(products);

    // An instrument of its own: the results of its code.
    se::Strategon& own = strategy("product_1");
    access().loadProductGroupResults();
    // The service is asked with the bare code, without the market suffix.
    EXPECT_EQ(products->asked, std::vector<std::string>{"600000"});
    // Bar 0 gives 100 + 50 = 150, from one table and not both. Bar 1 sums to 30 - 30 = 0, which is
    // reported as -1. Bars 2 and 3 have no holdings and get no entry, so a reader must expect
    // gaps.
    EXPECT_EQ(own.getProductNetValues(), (std::map<int64_t, double>{{barTime(0), 150.0}, {barTime(1), -1.0}}));
    EXPECT_EQ(own.getGroupResult(barTime(0)), products->answer.at(barTime(0)));
    EXPECT_EQ(own.getGroupResult(barTime(9)), nullptr);
    // The bars come after the load, because the build lines the loaded records up with them, one
    // per bar.
    giveBars(5);
    access().buildResults();
    const auto perBar = own.getGroupResult();
    ASSERT_EQ(perBar.size(), 5u);
    EXPECT_EQ(perBar[0], products->answer.at(barTime(0)));
    // Bar 3 was answered with null and bar 4 not at all. Both get an empty record in the per-bar
    // list, so a reader of it need not check for null here. Asking by time is different: an
    // unknown time gives null.
    ASSERT_TRUE(perBar[3]);
    ASSERT_TRUE(perBar[4]);
    EXPECT_TRUE(perBar[4]->tables[0].empty());

    // A future of a product: the product's results, kept to the instrument's entries.
    se::RPCFormulaParam future = testRunParam("product_2");
    // The holdings are keyed by code and market, so IF2401 and IF match the entry "IF2401.IF".
    future.m_strMarket = "IF";
    future.m_strCode = "IF2401";
    future.m_strProductCode = "P01";
    products->asked.clear();
    se::Strategon& member = strategy(future);
    access().loadProductGroupResults();
    EXPECT_EQ(products->asked, std::vector<std::string>{"P01"});
    // Still 150, the balance of the whole product, although only one of its two entries is kept
    // below. The net value therefore has to be summed before the entries are filtered.
    EXPECT_EQ(member.getProductNetValues().at(barTime(0)), 150.0);
    const auto& kept = access().groupResults().at(barTime(0))->tables;
    EXPECT_EQ(kept[0].size(), 1u);
    EXPECT_EQ(kept[0].count("IF2401.IF"), 1u);
    EXPECT_EQ(kept[2].count("IF2401.IF"), 1u);
    EXPECT_EQ(products->answer.at(barTime(0))->tables[0].size(), 2u);  // the service's record is untouched

    // A future without a product asks nothing.
    future.m_strProductCode.clear();
    future.m_strRequestId = "product_3";
    products->asked.clear();
    strategy(future);
    access().loadProductGroupResults();
    EXPECT_TRUE(products->asked.empty());
    EXPECT_TRUE(access().groupResults().empty());
}

TEST_F(RESULTS_TEST, WithoutProductServiceThereAreNoGroupResults) {
    se::Strategon& s = strategy("product_none_1");
    // A leftover record is put in first, so that the load has something to remove; an early return
    // that left it in place would fail.
    access().groupResults()[barTime(0)] = std::make_shared<se::RPCGroupResult>();
    access().loadProductGroupResults();
    EXPECT_TRUE(access().groupResults().empty());
    EXPECT_TRUE(s.getProductNetValues().empty());
}

TEST(BACK_TEST_RANGE_TEST, GivesTheFirstAndLastBarInside) {
    // Bars at midnight of 2024-01-02 .. 2024-01-06.
    std::vector<int64_t> bars;
    // Counting up the date as a number works only because all five days lie in one month. The bars
    // get indexes 0 to 4.
    for (int date = 20240102; date <= 20240106; ++date) bars.push_back(utils::timeToMilliseconds(date, 0));
    struct Case {
        const char* start;
        const char* end;
        int startBar;
        int endBar;
    };
    // The start bar is the first one at or after the start: noon of 2024-01-03 skips that day's
    // midnight bar and gives index 2. The end bar is the last one at or before the end. An empty
    // range is given as an end bar one below the start bar; in the last row that is 2 below start
    // bar 3, not index 1, where 2024-01-03 itself lies.
    const Case cases[] = {
        {"20240103000000", "20240105000000", 1, 3},  // both bounds inclusive, as the engine writes them
        {"20240103 120000", "", 2, 4},               // an empty end is open
        {"garbage", "20240104235959", 0, 2},         // so is an unreadable start
        {"", "", 0, 4},
        {"", "20240101", 0, -1},                     // every bar after the end
        {"20240107", "", 5, 4},                      // every bar before the start
        {"20240105", "20240103", 3, 2},              // an end before the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        auto param = std::make_shared<se::BackTestParam>();
        param->m_strStartTime = c.start;
        param->m_strEndTime = c.end;
        se::BackTest backTest(param);
        // No row expects -9, so an output that was never written fails the check.
        int startBar = -9, endBar = -9;
        backTest.getBacktestStartEndBar(bars, startBar, endBar);
        EXPECT_EQ(startBar, c.startBar);
        EXPECT_EQ(endBar, c.endBar);
    }
    int startBar = -9, endBar = -9;
    // For an empty list of bars no exact indexes are required, only that the end lies before the
    // start, so that a loop from start to end does nothing.
    se::BackTest(std::make_shared<se::BackTestParam>()).getBacktestStartEndBar({}, startBar, endBar);
    EXPECT_LT(endBar, startBar);
}

}  // namespace
