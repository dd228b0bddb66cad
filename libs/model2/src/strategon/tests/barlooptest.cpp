// The script's rhythm after a load: init and after_init, the bar loop over the time line, the
// failures of single bars, the stop flag, and stop.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "python/strategon.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

#define BAR_LOOP_TEST KD_ENGINE_SUITE(BarLoop)

namespace {

constexpr int64_t kDayMs = 86400000;
// Bar i of every time line here lies at kFirstBarTime + i * kDayMs, so bar 5 is at 1700432000000.
constexpr int64_t kFirstBarTime = 1700000000000;

// Counts the script's calls in the module list "calls" (function name per call).
const char* const kCountingScript = R"(
calls = []
def before_init(C): calls.append('before_init')
def init(C): calls.append('init')
def after_init(C): calls.append('after_init')
def handlebar(C): calls.append('handlebar')
def stop(C): calls.append('stop')
)";

// Loads a script into a strategy and drives init, run, runBar and stop on the work thread, while
// m_host records the messages and output that reach the host. The script's side is read from its
// "calls" list, the engine's side through StrategonTestAccess.
class BAR_LOOP_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void TearDown() override {
        // Runs on the work thread because stop calls into the script and drops Python objects. It
        // also follows a stop made by the test itself, so a second stop has to be harmless.
        if (m_strategy) onWork([this] { m_strategy->stop(); });
    }

    // A strategy with the script loaded.
    se::Strategon& loaded(const std::string& requestId, const std::string& source) {
        // Replaces the strategy of an earlier call, so a reference returned by that call must not
        // be used afterwards.
        m_strategy = createTestStrategy(testRunParam(requestId));
        m_host.attach(*m_strategy);
        const std::string path = m_scripts.write(requestId + ".py", source);
        // A failed load is recorded without leaving the helper, since the fatal ASSERT macros need
        // a function that returns void.
        EXPECT_EQ(se::runOnLoop<int>(g_workLoop, [&] { return m_strategy->loadFile(path, "key"); }), 0);
        return *m_strategy;
    }

    // The time line and the context hold count daily bars; history merged, nothing awaited.
    void giveBars(int count) {
        // Tests that call run or runBar directly skip continueRun, which otherwise copies the
        // times into the context. Both sides are therefore filled here with the same bars; a count
        // of 3 gives bars 0 to 2 and a lastIndex of 2.
        se::StrategonTestAccess access(*m_strategy);
        se::CPythonSyncCache& line = access.syncCache();
        line.times.clear();
        for (int i = 0; i < count; ++i) line.times.push_back(kFirstBarTime + i * kDayMs);
        line.lastIndex = count - 1;
        line.historyMerged = true;
        m_strategy->getContextInfo().bar_timetags = line.times;
        m_strategy->getContextInfo().time_tick_size.set(count);
    }

    // The names the script appended to its module list "calls".
    std::vector<std::string> calls() {
        // The list is converted to C++ strings inside the task, so no Python object leaves the
        // work thread. This needs the strategy to hold its module still: after stop, a test has to
        // read through a module reference of its own.
        return onWork<std::vector<std::string>>([this] {
            const py::object& module = se::StrategonTestAccess(*m_strategy).module().get();
            return module.attr("calls").cast<std::vector<std::string>>();
        });
    }
    size_t callsOf(const std::string& name) {
        const auto all = calls();
        return static_cast<size_t>(std::count(all.begin(), all.end(), name));
    }

    // Looks for the log line of each bar from 0 to 99, so a longer run would need a higher bound.
    // The comma after the number keeps bar 1 from matching the line of bar 10.
    std::vector<int> loggedRunonceBars(const utils::ScopedLogCapture& log) const {
        std::vector<int> bars;
        for (int i = 0; i < 100; ++i)
            if (!log.matching("begin to runonce, bar: " + std::to_string(i) + ", reqid: " + m_strategy->getRequestId())
                     .empty())
                bars.push_back(i);
        return bars;
    }

    // A position of -1 is how the strategy reports that its run has ended on a script error.
    bool finished() {
        int position = 0, total = 0;
        m_strategy->getProgress(position, total);
        return position == -1;
    }

    TempFolder m_scripts;
    HostRecord m_host;
    // Declared last and so destroyed first, before the host record it is attached to and the
    // folder of its script.
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(BAR_LOOP_TEST, ScriptFunctionsRunInTheirOrderAndStopReleasesTheScript) {
    se::Strategon& strategy = loaded("order_1", kCountingScript);
    giveBars(3);
    EXPECT_EQ(onWork<int>([&] { return strategy.init(); }), 0);
    EXPECT_EQ(onWork<int>([&] { return strategy.afterInit(); }), 0);
    // The last argument is the last bar to run, not a count: 0 to 2 gives three handlebar calls
    // and leaves the cursor at 2.
    onWork([&] { strategy.run(0, 0, 2); });
    EXPECT_EQ(calls(), (std::vector<std::string>{"before_init", "init", "after_init", "handlebar", "handlebar",
                                                 "handlebar"}));
    EXPECT_EQ(se::StrategonTestAccess(strategy).syncCache().cursor, 2);
    EXPECT_FALSE(strategy.getContextInfo().in_init);

    // stop calls the script's stop, then nothing of the script is held: a later bar calls nothing.
    py::object module = onWork<py::object>([&] { return se::StrategonTestAccess(strategy).module().get(); });
    onWork([&] { strategy.stop(); });
    se::StrategonTestAccess access(strategy);
    onWork([&] {
        EXPECT_FALSE(access.module());
        EXPECT_FALSE(access.handlebar());
        EXPECT_FALSE(access.resumeContextInfo());
        EXPECT_FALSE(access.pyContext());
        // A bar without a handlebar to call counts as a success, so the result is 1 here too. The
        // counts below show that the script was not entered.
        EXPECT_EQ(strategy.runBar(0), 1);
        EXPECT_EQ(module.attr("calls").attr("count")("stop").cast<int>(), 1);
        EXPECT_EQ(module.attr("calls").attr("count")("handlebar").cast<int>(), 3);
        // The test's own reference is dropped inside the task, because the interpreter lock is
        // held there and not on the test's thread.
        module = py::object();
    });
    EXPECT_TRUE(m_host.messages().empty());
}

TEST_F(BAR_LOOP_TEST, ScriptWithoutFunctionsRunsThroughEveryStep) {
    se::Strategon& strategy = loaded("bare_1", "x = 1\n");
    giveBars(2);
    EXPECT_EQ(onWork<int>([&] { return strategy.init(); }), 0);
    EXPECT_EQ(onWork<int>([&] { return strategy.afterInit(); }), 0);
    // A missing function is no failure: init and after_init give 0 and a bar gives 1, the same
    // results as with a script that defines them.
    EXPECT_EQ(onWork<int>([&] { return strategy.runBar(0); }), 1);
    onWork([&] { strategy.run(0, 0, 1); });
    onWork([&] { strategy.stop(); });
    // Neither completing the bars nor stopping sets the position to -1; an exception from init,
    // after_init or handlebar does.
    EXPECT_FALSE(finished());
    EXPECT_TRUE(m_host.messages().empty());
}

TEST_F(BAR_LOOP_TEST, RaisingInitReturnsOneFinishesAndLogsWithoutMessage) {
    // The second definition of init replaces the counting one when the module is executed, so
    // "init" is missing from the calls checked at the end.
    se::Strategon& strategy = loaded("init_fail_1", std::string(kCountingScript) +
                                                        "def init(C):\n    raise ValueError('bad init')\n");
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(onWork<int>([&] { return strategy.init(); }), 1);
    EXPECT_TRUE(finished());
    EXPECT_FALSE(strategy.getContextInfo().in_init);
    EXPECT_TRUE(strategy.getContextInfo().universe.empty());  // the steps after init did not run
    const auto lines = log.matching("init error:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_ERROR);
    EXPECT_NE(lines[0].text.find("bad init"), std::string::npos);
    // A failing init goes to the log alone, whereas a failing after_init, handlebar or stop also
    // sends the host a message of type 23.
    EXPECT_TRUE(m_host.messages().empty());
    EXPECT_EQ(calls(), std::vector<std::string>{"before_init"});
}

TEST_F(BAR_LOOP_TEST, InitFillsAnEmptyUniverseWithTheMainInstrumentOnly) {
    se::Strategon& strategy = loaded("universe_1", "x = 1\n");
    EXPECT_EQ(onWork<int>([&] { return strategy.init(); }), 0);
    EXPECT_EQ(strategy.getContextInfo().universe, std::vector<std::string>{"600000.SH"});
    EXPECT_EQ(strategy.getContextInfo().run_position, 0);

    se::Strategon& other = loaded("universe_2", "x = 1\n");
    // Set before init, so that the result tells filling an empty universe from adding to one: the
    // main instrument must not join 000001.SZ.
    other.getContextInfo().universe = {"000001.SZ"};
    EXPECT_EQ(onWork<int>([&] { return other.init(); }), 0);
    EXPECT_EQ(other.getContextInfo().universe, std::vector<std::string>{"000001.SZ"});
}

// A failing after_init is reported to the host and in the output. A text that names a module the
// way a refusal might purges nothing: only the import check's own record does.
TEST_F(BAR_LOOP_TEST, RaisingAfterInitIsReportedAndPurgesNothingByItsText) {
    // The module and a submodule are planted in sys.modules first, so that a purge triggered by
    // the text of the exception would show as a missing entry.
    se::Strategon& strategy = loaded("after_fail_1", R"(
import sys, types
for name in ('refused_mod', 'refused_mod.sub'):
    sys.modules[name] = types.ModuleType(name)
def after_init(C):
    raise ImportError('white_module_check_error:refused_mod')
)");
    EXPECT_EQ(onWork<int>([&] { return strategy.afterInit(); }), 1);
    EXPECT_TRUE(finished());
    ASSERT_EQ(m_host.messages().size(), 1u);
    EXPECT_EQ(m_host.messages()[0].first, 23);
    // A result of 0 from rfind with start 0 means that the message begins with this text. The line
    // break belongs to the match, so the exception's own text must end there, while what follows
    // is left open.
    EXPECT_EQ(m_host.messages()[0].second.rfind("ImportError: white_module_check_error:refused_mod\n", 0), 0u);
    onWork([] {
        // PySys_GetObject returns a borrowed reference, so the handle has to add one of its own.
        py::dict modules = py::reinterpret_borrow<py::dict>(PySys_GetObject("modules"));
        EXPECT_TRUE(modules.contains("refused_mod"));
        EXPECT_TRUE(modules.contains("refused_mod.sub"));
        // sys.modules belongs to the one interpreter the tests share, so the planted entries are
        // taken out again.
        modules.attr("pop")("refused_mod");
        modules.attr("pop")("refused_mod.sub");
    });
    // Script output is buffered, so it is flushed before the host's blocks are searched.
    se::StrategonTestAccess(strategy).outputRedirect()->tryFlush();
    // The text may be in any block of kind 2, the error output, so the loop combines the matches
    // instead of expecting a fixed position.
    bool errorOutput = false;
    for (const auto& block : m_host.output())
        errorOutput |= block.first == 2 && block.second.find("white_module_check_error:refused_mod") != std::string::npos;
    EXPECT_TRUE(errorOutput);
}

TEST_F(BAR_LOOP_TEST, RunLogsOnlyTheFirstAndLastFiveBars) {
    struct Case {
        int realDataType;
        bool sync;
        bool logged;
    };
    // The bar lines appear for data types 0 and 1 in a run that is not synchronous. Data type 2 or
    // a synchronous run drops them, but still calls handlebar for each bar and logs the range.
    const Case cases[] = {{0, false, true}, {1, false, true}, {2, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("real data type " + std::to_string(c.realDataType) + (c.sync ? ", synchronous" : ""));
        // Each case gets its own request id, such as edges_0_a and edges_0_s, which keeps the
        // script files and the log lines searched for apart.
        se::Strategon& strategy = loaded("edges_" + std::to_string(c.realDataType) + (c.sync ? "_s" : "_a"),
                                         kCountingScript);
        giveBars(100);
        se::StrategonTestAccess(strategy).setSyncRun(c.sync);
        utils::ScopedLogCapture log(se::engineLogger());
        onWork([&] { strategy.run(0, c.realDataType, 99); });
        std::vector<int> expected;
        if (c.logged) expected = {0, 1, 2, 3, 4, 95, 96, 97, 98, 99};
        EXPECT_EQ(loggedRunonceBars(log), expected);
        EXPECT_EQ(callsOf("handlebar"), 100u);
        // The logged end is exclusive: a last bar of 99 is written as 100.
        EXPECT_EQ(log.matching("python run from 0 to 100: " + strategy.getRequestId()).size(), 1u);
        // The next case replaces m_strategy and TearDown stops just the last one, so each case
        // stops its own.
        onWork([&] { strategy.stop(); });
    }
}

TEST_F(BAR_LOOP_TEST, RaisingHandlebarFailsItsBarOnlyAndTheRunGoesOn) {
    se::Strategon& strategy = loaded("bar_fail_1", R"(
calls = []
def handlebar(C):
    calls.append('handlebar')
    if len(calls) == 4:
        raise RuntimeError('bar four')
)");
    giveBars(10);
    EXPECT_EQ(onWork<int>([&] { return strategy.runBar(0); }), 1);
    onWork([&] { strategy.runBar(1); });
    onWork([&] { strategy.runBar(2); });
    EXPECT_FALSE(finished());
    // The script counts calls, not bar numbers: this is its fourth call, on bar 3, and the one
    // that raises.
    EXPECT_EQ(onWork<int>([&] { return strategy.runBar(3); }), -1262);
    EXPECT_TRUE(finished());
    ASSERT_EQ(m_host.messages().size(), 1u);
    EXPECT_EQ(m_host.messages()[0].first, 23);
    EXPECT_EQ(m_host.messages()[0].second.rfind("RuntimeError: bar four", 0), 0u);

    // Within a run the next bars still run and the run completes.
    onWork([&] { strategy.run(4, 0, 9); });
    // The script appends before it raises, so the failed call counts as well: four single bars and
    // bars 4 to 9 make ten. The finished state left by the failure does not keep the later run
    // from starting.
    EXPECT_EQ(callsOf("handlebar"), 10u);
    EXPECT_EQ(se::StrategonTestAccess(strategy).syncCache().cursor, 9);
    EXPECT_EQ(strategy.getContextInfo().current_bar.get(), 9);
}

TEST_F(BAR_LOOP_TEST, RunBarKeepsTheContextBookAndSendsTheQueuedOrders) {
    se::Strategon& strategy = loaded("book_1", kCountingScript);
    giveBars(5);
    se::StrategonTestAccess access(strategy);
    ASSERT_EQ(onWork<int>([&] { return strategy.runBar(2); }), 1);
    const se::ContextInfo& context = strategy.getContextInfo();
    EXPECT_EQ(context.current_bar.get(), 2);
    EXPECT_TRUE(context.new_bar);
    EXPECT_EQ(context.previous_bar, 2);
    EXPECT_EQ(context.run_position, 2);
    // last_bar stays 0 for bar 2, which is in the middle of the line. It becomes non-zero further
    // down for bar 4, the last of five, run with an arrived_data_type of 1.
    EXPECT_EQ(context.last_bar, 0);

    // The queues of the bar before are sent and emptied before the handlebar of the next.
    std::vector<size_t> reported;
    // Keeps the size of each reported batch, which shows both how often the queue was sent and how
    // many orders went with it.
    access.tradingRecordSignal().connect([&](const std::string&, const se::Strategon::TradingRecords& batch) {
        reported.push_back(batch.size());
    });
    auto record = std::make_shared<se::PassorderArguments>();
    record->orderCode = "600000.SH";
    access.passorders()["k1"] = record;
    access.backtestPassorders()["k2"] = std::make_shared<se::PassorderArguments>();
    strategy.getContextInfo().arrived_data_type = 1;
    ASSERT_EQ(onWork<int>([&] { return strategy.runBar(4); }), 1);
    // One batch of one order: k1 is reported, while k2 from the back-test queue adds nothing to it
    // although its queue is emptied too.
    EXPECT_EQ(reported, std::vector<size_t>{1u});
    EXPECT_TRUE(access.passorders().empty());
    EXPECT_TRUE(access.backtestPassorders().empty());
    EXPECT_NE(context.last_bar, 0);
    ASSERT_EQ(onWork<int>([&] { return strategy.runBar(4); }), 1);
    // Running bar 4 a second time is an update of the same bar, so new_bar turns false.
    EXPECT_FALSE(context.new_bar);
}

TEST_F(BAR_LOOP_TEST, StopFlagSetDuringARunEndsItBeforeTheNextBar) {
    se::Strategon& strategy = loaded("stopflag_1", R"(
calls = []
def handlebar(C):
    calls.append('handlebar')
    if len(calls) == 10:
        stop_now()
)");
    giveBars(50);
    onWork([&] {
        se::Strategon* target = &strategy;
        // Placed in the module's namespace, where handlebar finds it as a global when it is
        // called. It holds a plain pointer, since an owning one would make the strategy and its
        // module keep each other alive.
        se::StrategonTestAccess(strategy).module().get().attr("stop_now") =
            py::cpp_function([target] { target->unsubscribe(); });
    });
    // The stop's clean-up releases the script, so its calls are read from a reference of the test's.
    py::object module = onWork<py::object>([&] { return se::StrategonTestAccess(strategy).module().get(); });
    const auto handlebars = [&] { return onWork<int>([&] { return module.attr("calls").attr("count")("handlebar").cast<int>(); }); };
    utils::ScopedLogCapture log(se::engineLogger());
    onWork([&] { strategy.run(0, 0, 49); });
    // The flag is set inside the tenth call, on bar 9. That call finishes, and bar 10 is not
    // started.
    EXPECT_EQ(handlebars(), 10);
    // The cursor moves when a run completes, so after a run cut short it still has its initial -1.
    EXPECT_EQ(se::StrategonTestAccess(strategy).syncCache().cursor, -1);  // the run did not complete
    EXPECT_EQ(log.matching("formula has been unrequested, reqid = stopflag_1").size(), 1u);

    // A stopped strategy runs no bar at all.
    onWork([&] { strategy.run(0, 0, 49); });
    EXPECT_EQ(handlebars(), 10);
    onWork([&] { module = py::object(); });
}

TEST_F(BAR_LOOP_TEST, ContinueRunExtendsTheBarsAndResumesFromTheRunPosition) {
    se::Strategon& strategy = loaded("continue_1", kCountingScript);
    se::StrategonTestAccess access(strategy);
    se::CPythonSyncCache& line = access.syncCache();
    // Filled without giveBars, so the context has no bars yet and continueRun has to supply them.
    for (int i = 0; i < 5; ++i) line.times.push_back(kFirstBarTime + i * kDayMs);
    line.lastIndex = 4;
    line.requestedCount = 2;
    line.arrivedKeys = {1};

    onWork([&] { strategy.continueRun(0, true); });  // no history merged yet
    EXPECT_EQ(callsOf("handlebar"), 0u);
    line.historyMerged = true;
    utils::ScopedLogCapture log(se::engineLogger());
    onWork([&] { strategy.continueRun(0, true); });  // one meta still awaited
    // Two metas were requested and one has arrived, so the run waits even though history is
    // merged.
    EXPECT_EQ(log.matching("run return, meta size: 2, data size: 1").size(), 1u);
    EXPECT_EQ(callsOf("handlebar"), 0u);

    line.arrivedKeys = {1, 2};
    onWork([&] { strategy.continueRun(0, true); });
    EXPECT_EQ(strategy.getContextInfo().bar_timetags, line.times);
    EXPECT_EQ(strategy.getContextInfo().time_tick_size.get(), 5);
    EXPECT_EQ(callsOf("handlebar"), 5u);
    EXPECT_EQ(line.cursor, 4);

    // A realtime record with a new bar runs from the bar after the run position.
    line.times.push_back(kFirstBarTime + 5 * kDayMs);
    line.lastIndex = 5;
    // The run position is 4, so this starts at bar 5 and adds a single call to the five before.
    onWork([&] { strategy.continueRun(2, true); });
    EXPECT_EQ(strategy.getContextInfo().time_tick_size.get(), 6);
    EXPECT_EQ(callsOf("handlebar"), 6u);
    EXPECT_EQ(strategy.getContextInfo().arrived_data_type, 1);
    EXPECT_EQ(line.cursor, 5);

    // The main meta's bar count caps the bars run.
    line.times.push_back(kFirstBarTime + 6 * kDayMs);
    line.lastIndex = 6;
    // The line now holds seven bars, 0 to 6, but the value of 5 for the main meta keeps bar 6 from
    // running, so the count stays at 6.
    line.barCounts[se::StrategonTestAccess::metaKey({"SH", "600000", 3001, kDayMs})] = 5;
    onWork([&] { strategy.continueRun(0, false); });
    EXPECT_EQ(callsOf("handlebar"), 6u);  // pos equals the cursor: nothing to run
}

TEST_F(BAR_LOOP_TEST, BackTestIsNotResumedByUpdatesOrRealtimeRecords) {
    se::Strategon& strategy = loaded("backtest_1", kCountingScript);
    onWork([&] { strategy.setBackTest(std::make_shared<se::BackTest>(std::make_shared<se::BackTestParam>())); });
    giveBars(3);
    se::StrategonTestAccess(strategy).syncCache().lastIndex = 2;
    // Emptying the context makes the three bars look new again, so that data types 1 and 2 are
    // seen to be skipped because of the back test and not for want of bars.
    strategy.getContextInfo().bar_timetags.clear();
    for (const int dataType : {1, 2}) onWork([&] { strategy.continueRun(dataType, true); });
    EXPECT_EQ(callsOf("handlebar"), 0u);
    // Data type 0 does start a back test, and all three bars run at once.
    onWork([&] { strategy.continueRun(0, true); });
    EXPECT_EQ(callsOf("handlebar"), 3u);
}

TEST_F(BAR_LOOP_TEST, RaisingStopIsReportedAndTheScriptIsReleased) {
    se::Strategon& strategy = loaded("stop_fail_1", "def stop(C):\n    raise KeyError('gone')\n");
    onWork([&] { strategy.stop(); });
    ASSERT_EQ(m_host.messages().size(), 1u);
    EXPECT_EQ(m_host.messages()[0].first, 23);
    // Searched for anywhere in the message, because Python renders a KeyError's argument with
    // quotes around it.
    EXPECT_NE(m_host.messages()[0].second.find("gone"), std::string::npos);
    se::StrategonTestAccess access(strategy);
    onWork([&] {
        // The exception must not cut the clean-up short: module and stop function are released as
        // after a stop that succeeds.
        EXPECT_FALSE(access.module());
        EXPECT_FALSE(access.stop());
    });
}

}  // namespace
