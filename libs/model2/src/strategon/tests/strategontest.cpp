// The strategy object as the host sees it: creation through createStrategon, the getters of its
// host interface, back-test runs, and its life on host threads.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "motorlib/BackTest.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "pythonenv.h"
#include "strategontestaccess.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

// Creates strategies through the host's entry point and checks what the host can observe: getters,
// progress, trade switch, results, log lines and clean-up. Run parameters go in, and the tests
// read them back from the strategy, its context and the process-wide cache. The fixture starts the
// engine once, and Python work and the setting of a back test run on its work thread through
// runOnLoop. Strategies may be dropped on any thread while their clean-up ends on the work thread,
// so the loop is drained before a test is over.
#define STRATEGON_TEST KD_ENGINE_SUITE(Object)
#define STRATEGON_NO_ENGINE_TEST KD_ENGINE_SUITE(ObjectWithoutEngine)

namespace {

constexpr int64_t kDayMs = 86400000;


// Returns the bare texts in logged order, so that comparing the whole list also catches a message
// that is missing or logged twice.
std::vector<std::string> textsWith(const utils::ScopedLogCapture& log, const std::string& fragment) {
    std::vector<std::string> texts;
    for (const auto& line : log.matching(fragment)) texts.push_back(line.text);
    return texts;
}

class STRATEGON_TEST : public ::testing::Test {
protected:
    // The suite set-up runs before the first of these tests, and the ASSERT stops the suite if the
    // engine does not start, since no strategy could be created then.
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    // A stopped strategy's clean-up still holds it on the work thread: it ends before the process does.
    void TearDown() override { drainLoop(g_workLoop); }
};

TEST_F(STRATEGON_TEST, RunWithoutBackTestParametersIsNoBackTest) {
    auto strategy = createTestStrategy(testRunParam("plain"));
    ASSERT_TRUE(strategy);
    // No back-test parameters are set, and that alone makes it an ordinary run: the flag, the
    // strategy and the cache agree that there is no back test, while the cache still knows the
    // formula under its request id.
    EXPECT_FALSE(strategy->getContextInfo().do_back_test);
    EXPECT_FALSE(strategy->getBackTest());
    EXPECT_FALSE(se::PythonCacheData::instance()->getBackTest("plain"));
    EXPECT_TRUE(se::PythonCacheData::instance()->hasFormula("plain"));
    // The host never receives an empty result record.
    EXPECT_TRUE(strategy->getMetaResult());
    EXPECT_TRUE(strategy->getResult());
}

TEST_F(STRATEGON_TEST, BackTestParametersGiveABackTestRunWithTheirCosts) {
    auto param = testRunParam("tested");
    // A limit is set on purpose, so that the 0 expected further down shows the back test
    // overriding it and not merely a default.
    param.m_nHistoryKeep = 100;
    param.m_pBackTestParam = std::make_shared<se::BackTestParam>();
    se::BackTestParam& bt = *param.m_pBackTestParam;
    // The parameter holds GBK bytes, while the context is expected to hold the same text in UTF-8.
    bt.m_strBenchmark = "\xBB\xA6\xC9\xEE";  // GBK of 沪深
    bt.m_dCapital = 1000000.0;
    bt.m_dMarginRatio = 0.1;
    bt.m_nSlippageType = 1;
    bt.m_dSlippage = 0.02;
    bt.m_dFurtherFigure = 0.035;
    bt.m_nCommissionType = 3;
    // The commission and tax figures differ from one another, so a value copied into the wrong
    // cost field fails the comparison.
    bt.m_dCloseTodayCommission = 0.003;
    bt.m_dMinCommission = 5.0;
    bt.m_dOpenTax = 0.0001;
    bt.m_dCloseTax = 0.001;
    bt.m_dOpenCommission = 0.0003;
    bt.m_dCloseCommission = 0.0004;

    auto strategy = createTestStrategy(param);
    ASSERT_TRUE(strategy);
    const se::ContextInfo& context = strategy->getContextInfo();
    EXPECT_TRUE(context.do_back_test);
    ASSERT_TRUE(strategy->getBackTest());
    // The context, the strategy and the cache must all hand out the same object, or the trades of
    // a run could be booked in one back test and its results read from another.
    EXPECT_EQ(context.back_test, strategy->getBackTest());
    EXPECT_EQ(se::PythonCacheData::instance()->getBackTest("tested"), strategy->getBackTest());
    EXPECT_EQ(se::StrategonTestAccess(*strategy).historyKeep(), 0) << "a back test uses every history record";

    EXPECT_EQ(context.benchmark, "沪深");
    EXPECT_EQ(context.capital, 1000000.0);
    EXPECT_EQ(context.further_figure, 0.035);
    const se::TradeCostSettings& costs = *context.trade_costs;
    EXPECT_EQ(costs.slippage_type, 1);
    // The single slippage figure lands in the middle of the three slots; the other two stay zero.
    EXPECT_EQ(costs.slippage_values, (std::array<double, 3>{0.0, 0.02, 0.0}));
    EXPECT_EQ(costs.commission_type, 3);
    EXPECT_EQ(costs.open_tax, 0.0001);
    EXPECT_EQ(costs.close_tax, 0.001);
    EXPECT_EQ(costs.open_commission, 0.0003);
    EXPECT_EQ(costs.close_commission, 0.0004);
    EXPECT_EQ(costs.close_tdaycommission, 0.003);
    EXPECT_EQ(costs.min_commission, 5.0);
    EXPECT_EQ(costs.margin_ratio, 0.1);

    // The back-test object holds its strategy weakly, and the cache lets it go with the strategy.
    std::weak_ptr<se::BackTest> backTest = strategy->getBackTest();
    // context and costs refer into the strategy, so nothing after this line may read them. No
    // draining follows: the back test has to be gone as soon as its strategy is dropped, with no
    // strong pointer left in the cache.
    strategy.reset();
    EXPECT_TRUE(backTest.expired());
    EXPECT_FALSE(se::PythonCacheData::instance()->getBackTest("tested"));
}

// A later run under the same request id keeps its own back test when an older run goes away.
TEST_F(STRATEGON_TEST, DroppedRunLeavesAnotherRunsBackTestInTheCache) {
    auto param = testRunParam("shared-id");
    param.m_pBackTestParam = std::make_shared<se::BackTestParam>();
    auto older = createTestStrategy(param);
    auto newer = createTestStrategy(param);
    ASSERT_TRUE(older && newer);
    // Both runs registered under one request id, and the newer one's back test took the place in
    // the cache. The older run's clean-up must therefore not erase by id alone, or the newer run
    // would lose its entry.
    older.reset();
    EXPECT_EQ(se::PythonCacheData::instance()->getBackTest("shared-id"), newer->getBackTest());
}

TEST_F(STRATEGON_TEST, MetaIdAndPeriodFollowTheRequestedPeriod) {
    // The first two fields are what the host asks for; metaId, mainPeriod and periodName are what
    // the strategy must make of them.
    struct Case {
        int dataType;
        int64_t period;
        int metaId;
        int64_t mainPeriod;
        const char* periodName;
        const char* why;
    };
    // The period is looked at before the data kind: 1000 gives 1803 and a main period of 0 for
    // kinds 0 and 2 alike. For other periods kind 2 gives 3000 and the rest 3001, so 60000 is
    // named "mm" in one case and "1m" in the other.
    const Case cases[] = {
        {0, 1000, 1803, 0, "extTick", "one second is the thousand-level kind, whatever the data kind"},
        {2, 1000, 1803, 0, "extTick", "also for tick data"},
        {2, 60000, 3000, 60000, "mm", "tick data"},
        {0, 60000, 3001, 60000, "1m", "K-lines"},
        {7, kDayMs, 3001, kDayMs, "1d", "any kind but 2 is K-lines"},
    };
    for (const Case& c : cases) {
        auto param = testRunParam("meta");
        param.m_nDataType = c.dataType;
        param.m_nPeriod = c.period;
        auto strategy = createTestStrategy(param);
        ASSERT_TRUE(strategy) << c.why;
        EXPECT_EQ(strategy->getMetaId(), c.metaId) << c.why;
        EXPECT_EQ(strategy->getPeriod(), c.mainPeriod) << c.why;
        // The context carries its own copies of the id and period, which have to agree with what
        // the host getters return.
        EXPECT_EQ(strategy->getContextInfo().meta_id, c.metaId) << c.why;
        EXPECT_EQ(strategy->getContextInfo().period_ms, c.mainPeriod) << c.why;
        EXPECT_EQ(strategy->getContextInfo().period, c.periodName) << c.why;
    }
}

TEST_F(STRATEGON_TEST, HostGettersAnswerFromTheRunParameters) {
    auto param = testRunParam("getters");
    param.m_nPeriod = 300000;
    param.m_nDividendType = 2;
    param.m_nDataDemand = 5;
    // Here the conversion runs the other way from the benchmark's: the parameter is UTF-8 text,
    // and the context holds it in GBK.
    param.m_strProductCode = "产品";
    auto strategy = createTestStrategy(param);
    ASSERT_TRUE(strategy);
    EXPECT_EQ(strategy->getMarket(), "SH");
    EXPECT_EQ(strategy->getStockCode(), "600000");
    EXPECT_EQ(strategy->getRequestId(), "getters");
    EXPECT_EQ(strategy->getPeriodInt(), 300000);
    EXPECT_EQ(strategy->getDividendType(), 2);
    EXPECT_EQ(strategy->dividendTypeCode("back"), 2);
    // A name that is not known gives 0 and no error, so a caller cannot see from the code alone
    // that the name was misspelt.
    EXPECT_EQ(strategy->dividendTypeCode("Back"), 0) << "names match exactly";
    // A month counts as 30 days of 86400000 ms. The product, 2592000000, does not fit a signed
    // 32-bit integer, so the result has to stay 64 bits wide.
    EXPECT_EQ(strategy->periodToMilliseconds("1mon"), 2592000000);
    // Unlike the dividend names, an unknown period name is reported, with -1.
    EXPECT_EQ(strategy->periodToMilliseconds("weekly"), -1);

    const se::ContextInfo& context = strategy->getContextInfo();
    EXPECT_EQ(context.dividend_type, "back");
    EXPECT_EQ(context.period, "5m");
    EXPECT_EQ(context.data_demand, 5);
    EXPECT_EQ(context.request_id, "getters");
    // The range limits are kept as text, so the comparison is with the string "-1" and not with a
    // number.
    EXPECT_EQ(context.start, "-1");
    EXPECT_EQ(context.end, "-1");
    EXPECT_EQ(context.fund_name, "600000");
    EXPECT_EQ(context.link_fund_name, "\xB2\xFA\xC6\xB7") << "the product code in GBK";
}

TEST_F(STRATEGON_TEST, GetTimetagClampsToTheBars) {
    auto strategy = createTestStrategy(testRunParam("bars"));
    ASSERT_TRUE(strategy);
    EXPECT_EQ(strategy->getTimetag(0), 0) << "no bars";
    EXPECT_EQ(strategy->getTimetag(-1), 0) << "no bars";
    // The bar times are put into the context directly, so the clamping can be checked without
    // running any bars.
    strategy->getContextInfo().bar_timetags = {100, 200, 300};
    // Indexes below 0 give the first bar and indexes from 3 on the last: -5 becomes 100, and both
    // 3 and 10 become 300. Only a run without bars answers 0.
    const std::pair<int, int64_t> cases[] = {{-5, 100}, {0, 100}, {1, 200}, {2, 300}, {3, 300}, {10, 300}};
    for (const auto& c : cases) EXPECT_EQ(strategy->getTimetag(c.first), c.second) << "bar " << c.first;
}

TEST_F(STRATEGON_TEST, ReservedSlotsAnswerNeutralValues) {
    auto strategy = createTestStrategy(testRunParam("reserved"));
    ASSERT_TRUE(strategy);
    // The calls go through the host's interface type, as the host makes them, and not through the
    // concrete class.
    se::IFormula& formula = *strategy;
    EXPECT_EQ(formula.reserved7(), 0);
    EXPECT_FALSE(formula.reserved8());
    EXPECT_EQ(formula.reserved9(), 0);
    EXPECT_EQ(formula.reserved10(), 0);
    EXPECT_TRUE(formula.reserved11().empty());
    EXPECT_TRUE(formula.reserved12().empty());
    EXPECT_FALSE(formula.reserved13());
    auto dropped = std::make_shared<int>(1);
    formula.reserved15(dropped);
    // Only the local pointer may be left after the call; a stored copy would raise the count to 2.
    EXPECT_EQ(dropped.use_count(), 1) << "the argument is not kept";
    formula.reserved16();
    EXPECT_TRUE(formula.reserved21().empty());
    EXPECT_TRUE(formula.reserved25().empty());
    EXPECT_EQ(formula.getMarket(), "SH") << "and nothing changed";
}

TEST_F(STRATEGON_TEST, ConstructionAndDestructionAreLoggedWithTheRequestId) {
    utils::ScopedLogCapture log(se::engineLogger());
    auto strategy = createTestStrategy(testRunParam("logged-run"));
    ASSERT_TRUE(strategy);
    // Comparing the full list shows that creation logs exactly one line with the request id.
    EXPECT_EQ(textsWith(log, "logged-run"), std::vector<std::string>{"[Strategon] Strategon construct, reqid = logged-run"});
    strategy.reset();
    // The line is there without draining the work loop, so the destructor logs it during the drop
    // itself.
    EXPECT_EQ(textsWith(log, "destruct"), std::vector<std::string>{"[Strategon] Strategon destruct, reqid = logged-run"});
}

// The first strategy keeps sys, traceback and __main__ for the process; a later one imports none
// of them again, as a module taken out of sys.modules shows.
TEST_F(STRATEGON_TEST, OnlyTheFirstStrategyImportsTheProcessModules) {
    ASSERT_TRUE(createTestStrategy(testRunParam("first")));
    // The module table is read on the work thread, where the engine's Python calls run, and
    // runOnLoop hands the answer back to the test thread.
    const auto tracebackLoaded = [] {
        return se::runOnLoop<bool>(g_workLoop, [] { return py::module_::import("sys").attr("modules").contains("traceback"); });
    };
    // Taking the module out of the table makes a fresh import visible, because importing it would
    // put it back. The check that follows makes sure the removal worked before the second strategy
    // is created.
    se::runOnLoop<void>(g_workLoop, [] { py::module_::import("sys").attr("modules").attr("pop")("traceback"); });
    ASSERT_FALSE(tracebackLoaded());
    EXPECT_TRUE(createTestStrategy(testRunParam("second")));
    EXPECT_FALSE(tracebackLoaded());
}

TEST_F(STRATEGON_TEST, ProgressFollowsTheRunState) {
    auto strategy = createTestStrategy(testRunParam("progress"));
    ASSERT_TRUE(strategy);
    se::ContextInfo& context = strategy->getContextInfo();
    struct Case {
        int bars, current, position;
        const char* why;
    };
    // The current bar is a zero-based index, so bar 41 means 42 bars run. At 100 of 100 the extra
    // one is not added, as the position may not pass the total, and without bars the position is 0
    // rather than 1.
    const Case cases[] = {{100, 41, 42, "bars run so far, the current one included"},
                          {100, 100, 100, "the current bar at the count stays"},
                          {0, 0, 0, "no bars"}};
    for (const Case& c : cases) {
        context.time_tick_size.set(c.bars);
        context.current_bar.set(c.current);
        // -2 is no answer getProgress gives in these cases, so an output it did not write is
        // noticed. -1 would not do, as it stands for a failed run.
        int position = -2, total = -2;
        strategy->getProgress(position, total);
        EXPECT_EQ(total, c.bars) << c.why;
        EXPECT_EQ(position, c.position) << c.why;
    }
    context.time_tick_size.set(100);
    context.current_bar.set(41);
    int position = 0, total = 0;
    // The current bar is still 41, but stopping the run makes the position jump to the total, so a
    // host waiting for the end is not left at 42.
    strategy->unsubscribe();
    strategy->getProgress(position, total);
    EXPECT_EQ(position, 100) << "a stopped run reports its end";
    // The run is stopped and finished at once here, and the finished state wins: -1 replaces the
    // 100 reported just before.
    se::StrategonTestAccess(*strategy).setFinished();
    strategy->getProgress(position, total);
    EXPECT_EQ(position, -1) << "a failed run";
}

TEST_F(STRATEGON_TEST, TradeSwitchAndStopDecideWhetherOrdersAreSent) {
    auto param = testRunParam("switch");
    // The switch starts in the on position, so the first check sees a strategy that may send
    // orders, and each later change has one cause.
    param.m_bTradeFuncEnabled = true;
    auto strategy = createTestStrategy(param);
    ASSERT_TRUE(strategy);
    EXPECT_TRUE(strategy->isRequested());
    utils::ScopedLogCapture log(se::engineLogger());
    strategy->disableTradeFunc();
    EXPECT_FALSE(strategy->isRequested());
    strategy->enableTradeFunc();
    EXPECT_TRUE(strategy->isRequested());
    EXPECT_EQ(textsWith(log, "TradeFunc"), (std::vector<std::string>{"Strategon::disableTradeFunc requestID:switch",
                                                                       "Strategon::enableTradeFunc requestID:switch"}));
    strategy->unsubscribe();
    EXPECT_FALSE(strategy->isRequested());
    EXPECT_TRUE(strategy->getContextInfo().stop_requested.get());
    // isRequested needs both the switch on and no stop. Turning the switch on again brings back
    // the first condition but not the second.
    strategy->enableTradeFunc();
    EXPECT_FALSE(strategy->isRequested()) << "a stopped strategy stays stopped";
}

TEST_F(STRATEGON_TEST, ResultSubscriptionIdsStartAtOneAndAreNeverReused) {
    auto strategy = createTestStrategy(testRunParam("results"));
    ASSERT_TRUE(strategy);
    const int first = strategy->subscribeResult(nullptr, nullptr);
    const int second = strategy->subscribeResult(nullptr, nullptr);
    // The latest id is given back before the next subscription. A counter that took the number of
    // live subscriptions would hand out 2 again, and a host still holding the old id could then
    // cancel someone else's subscription.
    strategy->unsubscribeResult(second);
    const int third = strategy->subscribeResult(nullptr, nullptr);
    EXPECT_EQ(std::vector<int>({first, second, third}), std::vector<int>({1, 2, 3}));
}

class RecordingBackTest : public se::BackTest {
public:
    using se::BackTest::BackTest;
    // Returns one known object, so the test can tell by pointer that the strategy passed on the
    // back test's answer and did not build its own.
    std::vector<std::shared_ptr<se::RPCGroupResult>> getGroupResult() override { return {m_result}; }
    std::shared_ptr<se::RPCGroupResult> m_result = std::make_shared<se::RPCGroupResult>();
};

TEST_F(STRATEGON_TEST, GroupResultsComeFromTheBarsOrFromTheBackTest) {
    auto strategy = createTestStrategy(testRunParam("groups"));
    ASSERT_TRUE(strategy);
    const auto result = strategy->getResult();
    // The three bars cover the three cases: 100 has no entry in the map, 200 has a result and 300
    // has a null pointer. The host must get a valid pointer for each, in bar order.
    result->timetags = {{100, 0}, {200, 0}, {300, 0}};
    auto kept = std::make_shared<se::RPCGroupResult>();
    se::StrategonTestAccess access(*strategy);
    access.groupResults()[200] = kept;
    access.groupResults()[300] = nullptr;
    const auto groups = strategy->getGroupResult();
    ASSERT_EQ(groups.size(), 3u) << "one per bar";
    EXPECT_TRUE(groups[0]) << "a bar without a result gets an empty one";
    EXPECT_EQ(groups[1], kept);
    EXPECT_TRUE(groups[2]);

    auto backTest = std::make_shared<RecordingBackTest>(std::make_shared<se::BackTestParam>());
    // The back test is set on the work thread, and runOnLoop returns only after that, so the next
    // call already sees it. The answer then has one entry instead of three: the bars are no longer
    // consulted.
    se::runOnLoop<void>(g_workLoop, [&] { strategy->setBackTest(backTest); });
    EXPECT_EQ(strategy->getGroupResult(), std::vector<std::shared_ptr<se::RPCGroupResult>>{backTest->m_result});
}

// The host makes and drops strategies on threads of its own; a drop must not wait for the work
// thread, which may be busy for long, and every strategy must go away completely.
TEST_F(STRATEGON_TEST, HundredStrategiesMadeAndDroppedOnHostThreadsNeverWait) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    // The outer vector gets its full size before the threads start, and each thread touches only
    // its own element, so no lock is needed.
    std::vector<std::vector<std::shared_ptr<se::IFormula>>> made(kThreads);
    std::vector<std::thread> makers;
    for (int t = 0; t < kThreads; ++t)
        makers.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i)
                made[t].push_back(createStrategon(testRunParam("host-" + std::to_string(t) + "-" + std::to_string(i))));
        });
    // The makers have to be finished before their vectors are read below.
    for (auto& maker : makers) maker.join();
    // Weak pointers watch the strategies without keeping them alive; strong ones would make the
    // final check fail by themselves.
    std::vector<std::weak_ptr<se::IFormula>> watched;
    for (const auto& batch : made)
        for (const auto& formula : batch) {
            ASSERT_TRUE(formula);
            watched.push_back(formula);
        }
    ASSERT_EQ(watched.size(), 100u);

    // Keeps the work thread busy while the strategies are dropped. Without this hold, a drop that
    // waited for that thread could still pass by being quick.
    LoopHold hold(g_workLoop);
    std::vector<std::thread> droppers;
    for (int t = 0; t < kThreads; ++t) droppers.emplace_back([&made, t] { made[t].clear(); });
    for (auto& dropper : droppers) dropper.join();  // would hang if a drop waited for the work thread
    // The hold must go before the draining, which waits for the same thread and could not end
    // otherwise. Clean-up queued by the drops runs in between, and only after it can each weak
    // pointer be expected to have expired.
    hold.release();
    drainLoop(g_workLoop);
    EXPECT_TRUE(std::all_of(watched.begin(), watched.end(), [](const auto& w) { return w.expired(); }));
}

// Before initEnv no thread would run the creation task; the host gets an empty pointer at once.
TEST(STRATEGON_NO_ENGINE_TEST, CreateStrategonBeforeInitEnvGivesNothing) {
    // The case needs a process without an engine, so it uses no fixture, as the fixture would
    // start one. When another suite has already done so, the test is skipped instead of failing.
    if (g_workThreadId != 0) GTEST_SKIP() << "this process runs an engine already";
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_FALSE(createStrategon(testRunParam("too-early")));
    EXPECT_EQ(textsWith(log, "too-early"),
              std::vector<std::string>{"createStrategon failed, reqid = too-early: initEnv has not run"});
}

}  // namespace
