// call_vba as a script calls it: formula runs of the formula library on the process's quote
// subscriber, the cache of their output series and its erasure by the host.
#include "callvbascripttest.h"
#include "enginelog.h"
#include "function/callvba.h"
#include "function/callvbacache.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#define CALL_VBA_TEST KD_ENGINE_SUITE(CallVba)

namespace {

const std::string kDailyKey = "MA.MA1_600000.SH_86400000_0";

class CALL_VBA_TEST : public CallVbaScriptTest {};

// A spec or code without a dot, or a context whose request id runs nothing, gives -1.0 without a
// formula run.
TEST_F(CALL_VBA_TEST, MalformedCallsAnswerWithoutARun) {
    execInScript(*m_strategy, "import types\nnobody = types.SimpleNamespace(request_id='nobody', period='1d')\n");
    const int before = runs();
    for (const char* call : {"call_vba('MA', '600000.SH', C)", "call_vba('MA.MA1', '600000', C)",
                             "call_vba('MA.MA1', '600000.SH', nobody)", "call_vba('MA.MA1', '600000.SH', '1d', nobody)"})
        EXPECT_EQ(eval(call), -1.0) << call;
    EXPECT_EQ(runs(), before);
    // Errors of the context object reach the script.
    EXPECT_EQ(evalInScript<std::string>(*m_strategy, "raised(call_vba, 'MA.MA1', '600000.SH', object())"),
              "AttributeError");
}

// The first call runs the formula and caches the series under its key; calls that differ only in
// the bar read the cache; the output name matches in any case.
TEST_F(CALL_VBA_TEST, BarsOfOneCallShareOneCachedSeries) {
    const int before = runs();
    EXPECT_EQ(eval("call_vba('MA.MA1', '600000.SH', C)"), 13.0);
    EXPECT_EQ(runs(), before + 1);
    const std::shared_ptr<se::CallVbaSeries> cached = se::findCallVbaSeries(kRequestId, kDailyKey);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->times.size(), static_cast<size_t>(kBars));
    const struct {
        const char* call;
        double value;
    } cases[] = {
        {"call_vba('MA.MA1', '600000.SH', 4, C)", 17.0},
        {"call_vba('MA.MA1', '600000.SH', 0, C)", std::numeric_limits<double>::quiet_NaN()},
        {"call_vba('MA.MA1', '600000.SH', -1, C)", 13.0},
        {"call_vba('MA.MA1', '600000.SH', '1d', 'none', 5, C)", 19.0},
        {"call_vba('MA.ma1', '600000.SH', 3, C)", 15.0},  // a key of its own: one more run
        {"call_vba('ma.MA1', '600000.SH', 3, C)", -1.0},  // formula names are exact: no formula ma
    };
    for (const auto& c : cases) {
        const double value = eval(c.call);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.call;
        else
            EXPECT_EQ(value, c.value) << c.call;
    }
    EXPECT_EQ(runs(), before + 2);
    EXPECT_EQ(se::findCallVbaSeries(kRequestId, kDailyKey), cached);
    setBar(3, false);
    EXPECT_EQ(eval("call_vba('MA.MA2', '600000.SH', C)"), 14.0);
    EXPECT_EQ(runs(), before + 3) << "another output is another call";
}

// On the last bar the formula runs every time, and its new series replaces the cached one.
TEST_F(CALL_VBA_TEST, LastBarRunsTheFormulaAgain) {
    EXPECT_EQ(eval("call_vba('MA.MA1', '600000.SH', C)"), 13.0);
    const int before = runs();
    m_quotes->store(quoter::TSMetaInfo{"SH", "600000", 3001, kDayMs}, dailyCloses({10, 12, 14, 16, 18, 30}));
    setBar(5, true);
    EXPECT_EQ(eval("call_vba('MA.MA1', '600000.SH', C)"), 24.0);
    EXPECT_EQ(eval("call_vba('MA.MA1', '600000.SH', C)"), 24.0);
    EXPECT_EQ(runs(), before + 2);
    setBar(5, false);
    EXPECT_EQ(eval("call_vba('MA.MA1', '600000.SH', C)"), 24.0) << "the replaced series";
    EXPECT_EQ(runs(), before + 2);
}

// Period and dividend type are part of the key; the one-text overloads take the text as the
// period, unless it is not "1d" and yet one day long, which names a dividend type.
TEST_F(CALL_VBA_TEST, PeriodAndDividendTypeMakeKeysOfTheirOwn) {
    const struct {
        const char* call;
        const char* key;
    } cases[] = {
        {"call_vba('MA.MA1', '600000.SH', '1d', C)", "MA.MA1_600000.SH_86400000_0"},
        {"call_vba('MA.MA1', '600000.SH', 'front', C)", "MA.MA1_600000.SH_-1_0"},
        {"call_vba('MA.MA1', '600000.SH', '1d', 'front', C)", "MA.MA1_600000.SH_86400000_1"},
        {"call_vba('MA.MA1', '600000.SH', '5m', 'back', 1, C)", "MA.MA1_600000.SH_300000_2"},
    };
    for (const auto& c : cases) {
        eraseCallVbaDataCache(kRequestId);
        m_quotes->store(quoter::TSMetaInfo{"SH", "600000", 3001, 300000}, dailyCloses({1, 2, 3}));
        m_quotes->store(quoter::TSMetaInfo{"SH", "600000", 3001, -1}, dailyCloses({1, 2, 3}));
        eval(c.call);
        EXPECT_TRUE(se::findCallVbaSeries(kRequestId, c.key)) << c.call << " keeps " << c.key;
    }
    EXPECT_EQ(m_quotes->queries().back().meta.m_nPeriod, 300000);
    EXPECT_EQ(m_quotes->queriedDividendCodes().back(), 2);
}

// A one-day text other than "1d" names the dividend type, which a strategy of another dividend
// type than "none" shows in the key.
TEST_F(CALL_VBA_TEST, OneDayTextOtherThan1dNamesTheDividendType) {
    se::RPCFormulaParam param = testRunParam("call_vba_front");
    param.m_nDividendType = 1;
    const std::shared_ptr<se::Strategon> front = m_strategies.load(param, "", m_quotes);
    const struct {
        const char* call;
        const char* key;
    } cases[] = {
        {"call_vba('MA.MA1', '600000.SH', '1d', C)", "MA.MA1_600000.SH_86400000_1"},
        {"call_vba('MA.MA1', '600000.SH', 'md', 2, C)", "MA.MA1_600000.SH_86400000_0"},
        {"call_vba('MA.MA1', '600000.SH', C)", "MA.MA1_600000.SH_86400000_1"},
    };
    for (const auto& c : cases) {
        eraseCallVbaDataCache("call_vba_front");
        evalInScript<double>(*front, c.call);
        EXPECT_TRUE(se::findCallVbaSeries("call_vba_front", c.key)) << c.call << " keeps " << c.key;
    }
    eraseCallVbaDataCache("call_vba_front");
}

// An unknown output names every output in its WARN line; a series the run leaves without a value
// for the bar (no bars at all) gives -1.0 and is not cached.
TEST_F(CALL_VBA_TEST, UnknownOutputAndEmptySeriesGiveMinusOne) {
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(eval("call_vba('MA.MA9', '600000.SH', C)"), -1.0);
    const auto warned = log.matching("[call_vba] output not found");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].text, "[call_vba] output not found, MA.MA9, 600000.SH, vba outputs: ma1, ma2, ");
    EXPECT_EQ(warned[0].level, utils::LOG_WARN);
    EXPECT_EQ(eval("call_vba('MA.MA1', '000001.SZ', C)"), -1.0) << "no bars";
    EXPECT_FALSE(se::findCallVbaSeries(kRequestId, "MA.MA1_000001.SZ_86400000_0"));
    EXPECT_EQ(eval("call_vba('XX.MA1', '600000.SH', C)"), -1.0) << "no such formula";
}

// Names fewer than the columns are split at ","; a name past the per-output column lists is an
// unknown output, never read.
TEST(CallVbaOutputs, FindTagSplitsNamesAndKeepsToTheColumnLists) {
    std::vector<std::vector<double>> columns(3);
    const struct {
        std::vector<std::string> names;
        std::vector<std::vector<int>> columnLists;
        const char* output;
        int index;
    } cases[] = {
        {{"ma1,ma2", "ma3"}, {{0}, {1}, {2}}, "MA2", 1},
        {{"ma1,ma2", "ma3"}, {{0}, {1}, {2}}, "ma3", 2},
        {{"ma1,ma2", "ma3"}, {{0}, {1}}, "ma3", -1},
        {{"ma1", "ma2", "ma3"}, {{0}, {}, {2}}, "ma2", -1},
        {{"a,b", "c", "d"}, {{0}, {1}, {2}}, "b", -1},  // as many names as columns: not split
        {{"a,b", "c", "d"}, {{0}, {1}, {2}}, "a,b", 0},
    };
    for (const auto& c : cases) {
        auto meta = std::make_shared<se::RPCFormulaMetaResult>();
        meta->names = c.names;
        meta->columns = c.columnLists;
        EXPECT_EQ(se::findTag(meta, columns, "F.X", "600000.SH", c.output), c.index) << c.output;
    }
}

TEST(CallVbaOutputs, ValueAtTakesTheLastBarAtOrBeforeTheTime) {
    auto series = std::make_shared<se::CallVbaSeries>(se::CallVbaSeries{{100, 200, 300}, {1.0, 2.0}});
    const struct {
        int64_t time;
        double value;
    } cases[] = {{50, 1.0}, {100, 1.0}, {199, 1.0}, {200, 2.0}, {250, 2.0}, {300, -1.0}, {1000, -1.0}};
    for (const auto& c : cases) EXPECT_EQ(se::callVbaValueAt(c.time, series), c.value) << c.time;
    EXPECT_EQ(se::callVbaValueAt(100, std::make_shared<se::CallVbaSeries>()), -1.0);
    EXPECT_EQ(se::makeCallVbaKey("MA.MA1", "600000.SH", 86400000, 0), kDailyKey);
}

// The host's erase drops every series of one request id and nothing else.
TEST(CallVbaOutputs, EraseDropsOneStrategysSeries) {
    for (const char* key : {"a", "b"}) {
        se::storeCallVbaSeries("R7", key, std::make_shared<se::CallVbaSeries>());
        se::storeCallVbaSeries("R8", key, std::make_shared<se::CallVbaSeries>());
    }
    eraseCallVbaDataCache("R9");
    EXPECT_TRUE(se::findCallVbaSeries("R7", "a"));
    eraseCallVbaDataCache("R7");
    EXPECT_FALSE(se::findCallVbaSeries("R7", "a") || se::findCallVbaSeries("R7", "b"));
    EXPECT_TRUE(se::findCallVbaSeries("R8", "a") && se::findCallVbaSeries("R8", "b"));
    eraseCallVbaDataCache("R8");
}

// The host may erase on its own thread while a script calls call_vba in a loop.
TEST_F(CALL_VBA_TEST, EraseWhileCallingStaysConsistent) {
    std::atomic<bool> done{false};
    std::thread eraser([&] {
        while (!done.load()) eraseCallVbaDataCache(kRequestId);
    });
    const double sum = eval("sum(call_vba('MA.MA1', '600000.SH', b % 5 + 1, C) for b in range(400))");
    done.store(true);
    eraser.join();
    EXPECT_EQ(sum, 80 * (11.0 + 13.0 + 15.0 + 17.0 + 19.0));
}

}  // namespace
