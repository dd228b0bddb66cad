// A strategy's day timers (ContextInfo.run_time) and scheduled runs (ContextInfo.schedule_run),
// driven by a test clock, and what the stop does to them and to a running script.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "motorlib/FormulaManager.h"
#include "python/strategon.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/Clock.h"
#include "utils/DateTime.h"
#include "utils/LogCapture.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

// The macro's result names both the fixture class below and the suite in each TEST_F, so the two
// cannot drift apart.
#define TIMER_TEST KD_ENGINE_SUITE(Timers)
#define TIMER_STOP_TEST KD_ENGINE_SUITE(TimerStop)

namespace {

constexpr int64_t kSecondMs = 1000;
constexpr int64_t kDayMs = 86400000;
// Real time in which a timer not yet due must stay silent: the loop looks at a test clock every
// millisecond.
constexpr auto kQuietWait = std::chrono::milliseconds(50);

// Lines of the log capture that begin with the prefix and end with the suffix.
size_t linesLike(const utils::ScopedLogCapture& log, const std::string& prefix, const std::string& suffix) {
    size_t count = 0;
    // A search from position 0 backwards can match only at the start of the line. The size check
    // has to come before compare: it keeps the subtraction from wrapping and stops one stretch of
    // text from serving as both prefix and suffix. With "PyTimer " and " stop" a line needs 13
    // characters, so "PyTimer stop" (12) does not count.
    for (const auto& line : log.lines())
        if (line.text.rfind(prefix, 0) == 0 && line.text.size() >= prefix.size() + suffix.size() &&
            line.text.compare(line.text.size() - suffix.size(), suffix.size(), suffix) == 0)
            ++count;
    return count;
}

// Scripts run on the work loop while a case runs on the test thread, so the helpers reach scripts
// and the host's record through onWork or evalInScript. Requests for a strategy's stop come from
// the test thread.
class TimerTestBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    void TearDown() override {
        // A case may already have unsubscribed its strategy, so this can be a second call. The
        // drain lets the work queued by the stops finish while the fixture's members still exist.
        for (const auto& strategy : m_strategies) strategy->unsubscribe();
        drainLoop(g_workLoop);
    }

    // A strategy that loaded the script and ran its init (which starts its day timers); kept by
    // the fixture unless keep is false.
    std::shared_ptr<se::Strategon> started(const std::string& requestId, const std::string& script, bool keep = true) {
        std::shared_ptr<se::Strategon> strategy = loaded(requestId, script, keep);
        // A fatal assertion cannot be used in a function that returns a value, so a failed init is
        // recorded and the strategy is returned all the same.
        EXPECT_EQ(onWork<int>([&] { return strategy->init(); }), 0);
        return strategy;
    }
    // A strategy that loaded the script, its init not yet run.
    std::shared_ptr<se::Strategon> loaded(const std::string& requestId, const std::string& script, bool keep = true) {
        std::shared_ptr<se::Strategon> strategy = createTestStrategy(testRunParam(requestId));
        // The host is attached before the load, so its record is in place for what loading and
        // init send.
        m_host.attach(*strategy);
        // The request id also names the script file, which is why cases that start several
        // strategies give each its own id.
        const std::string path = m_scripts.write(requestId + ".py", script);
        EXPECT_EQ(onWork<int>([&] { return strategy->loadFile(path, "key"); }), 0);
        // A kept strategy stays alive until the fixture goes. A case that checks its release must
        // pass keep as false and call unsubscribe itself.
        if (keep) m_strategies.push_back(strategy);
        return strategy;
    }

    std::vector<std::string> calls(se::Strategon& strategy) {
        return evalInScript<std::vector<std::string>>(strategy, "calls");
    }
    // Waits for at least count calls, then reads again and demands exactly count. If two calls
    // arrive where one is expected, the wait ends but the result is false, so a timer that fires
    // too often fails too.
    bool awaitCalls(se::Strategon& strategy, size_t count) {
        return eventually([&] { return calls(strategy).size() >= count; }) && calls(strategy).size() == count;
    }
    // The script's calls stay at count while the loop has time to look at the clock.
    bool staysAt(se::Strategon& strategy, size_t count) {
        // That nothing happens cannot be polled for, so this waits a fixed time. The scripts only
        // append to calls, so a call made at any moment of the wait still shows at its end.
        std::this_thread::sleep_for(kQuietWait);
        return calls(strategy).size() == count;
    }
    std::vector<std::pair<int, std::string>> messages() {
        // Copied on the work thread, so the read cannot overlap a task running there.
        return onWork<std::vector<std::pair<int, std::string>>>([this] { return m_host.messages(); });
    }
    std::string outputText() {
        // Output passes through its own loop before the host has it, so that loop is drained
        // first. The blocks are joined without their levels, so that a search also finds text
        // split over two blocks.
        drainLoop(g_outputLoop);
        return onWork<std::string>([this] {
            std::string text;
            for (const auto& block : m_host.output()) text += block.second;
            return text;
        });
    }

    // Members are destroyed in reverse order: the strategies are let go before the host record
    // they were attached to, and the script folder goes last.
    TempFolder m_scripts;
    HostRecord m_host;
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
};

// The timers of these cases run on a test clock that stands still until a case moves it.
class TIMER_TEST : public TimerTestBase {
protected:
    void advance(int64_t ms) { m_clock.clock().advance(ms); }

    // Noon puts the next midnight exactly half a day away, which the day case below relies on. It
    // is declared before the clock because the clock is initialised from it.
    const int64_t m_now = utils::timeToMilliseconds(2025, 1, 10, 12, 0, 0);
    utils::ScopedTestClock m_clock{m_now};
};

// Each registration is the bare argument list of one run_time call. At least one is needed, since
// an init without a body is a Python syntax error. The text ends inside init, so a caller can
// append more indented lines to it.
std::string dayTimerScript(const std::vector<std::string>& registrations) {
    std::string script = "calls = []\n\ndef tick(C):\n    calls.append('tick')\n\ndef init(C):\n";
    for (const std::string& registration : registrations) script += "    C.run_time(" + registration + ")\n";
    return script;
}

TEST_F(TIMER_TEST, DayTimerFiresFirstByItsUnitThenEveryStep) {
    struct Case {
        const char* period;
        const char* start;
        // 0 means due at once: the first call is then expected without the clock moving.
        int64_t firstDelay;  // from now
        int64_t step;
        const char* why;
    };
    // The starts also cover three spellings: with separators, as 14 digits, and as 12 digits
    // without seconds. In the day case midnight of 7 January plus whole days gives midnight of 11
    // January, 43200000 ms after noon of the 10th.
    const Case cases[] = {
        {"5nSecond", "2024-01-01 09:30:00", 0, 5 * kSecondMs, "seconds with a past start: at once"},
        {"1nDay", "20250107000000", kDayMs / 2, kDayMs, "a day started 3.5 days ago: the next start time of day"},
        {"200tMilliSecond", "202401010930", kSecondMs, 200, "milliseconds with a past start: one second on"},
        {"2nSecond", "20250110120010", 10 * kSecondMs, 2 * kSecondMs, "a start ahead: the start itself"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        m_clock.clock().setNowMs(m_now);  // each case starts at the same time
        auto strategy = started("day_timer_" + std::to_string(++run),
                                dayTimerScript({"'tick', '" + std::string(c.period) + "', '" + c.start + "', 'SH'"}));
        const auto timers = se::StrategonTestAccess(*strategy).pollingTimers();
        ASSERT_EQ(timers.size(), 1u);
        if (c.firstDelay > 0) {
            // Not due yet, so the work thread has not moved it on.
            EXPECT_EQ(onWork<int64_t>([&] { return timers[0]->nextTime(); }), m_now + c.firstDelay);
            // Tests both sides of the due time. For the start 10 s ahead, 9999 ms bring no call
            // and one more brings the first; then 1999 ms bring none and one more brings the
            // second.
            advance(c.firstDelay - 1);
            EXPECT_TRUE(staysAt(*strategy, 0));
            advance(1);
        }
        EXPECT_TRUE(awaitCalls(*strategy, 1));
        advance(c.step - 1);
        EXPECT_TRUE(staysAt(*strategy, 1));
        advance(1);
        EXPECT_TRUE(awaitCalls(*strategy, 2));
        // The fixture keeps the strategy, so without this its timer would still be live while the
        // next cases move the clock.
        strategy->unsubscribe();
    }
}

// A registration whose function the module lacks is logged and skipped; the others start.
TEST_F(TIMER_TEST, RegistrationOfAMissingFunctionIsLoggedAndTheOthersStart) {
    // Opened before the strategy starts, because the error is logged during its init.
    utils::ScopedLogCapture log(se::engineLogger());
    // The missing function is registered first, so the call to tick shows that the start goes on
    // past a failure.
    auto strategy = started("day_timer_failing", dayTimerScript({"'absent', '1nSecond', '20240101093000', 'SH'",
                                                                  "'tick', '1nSecond', '20240101093000', 'SH'"}));
    const auto errors = log.matching("startPollingTimer error:");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, utils::LOG_ERROR);
    EXPECT_NE(errors[0].text.find("absent"), std::string::npos) << errors[0].text;
    EXPECT_EQ(se::StrategonTestAccess(*strategy).pollingTimers().size(), 1u);
    EXPECT_TRUE(awaitCalls(*strategy, 1));
}

// A registration the timer refuses fails init, which tells the host (message 23) and the output
// (level 2) why; no timer is left, not even that of a good registration before it.
TEST_F(TIMER_TEST, RefusedRegistrationFailsInitAndSaysWhy) {
    const struct {
        const char* registration;
        // The exact text expected in three places: after "init error:" in the log, in the host's
        // message and in the output. A change to the timer's wording has to be made here too.
        const char* reason;
    } cases[] = {
        {"'tick', 'nSecond', '20240101093000', 'SH'", "tick: a timer count below 1 never advances"},
        {"'tick', '1nSecond', '2024', 'SH'", "tick: start time '2024' has fewer than 12 digits"},
        {"'tick', '1nSecond', '20240101', 'SH'", "tick: start time '20240101' has fewer than 12 digits"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registration);
        // All the cases share one host record. Without clearing it the second case would find two
        // messages and the comparison with a single one would fail.
        m_host.clearMessages();
        m_host.clearOutput();
        utils::ScopedLogCapture log(se::engineLogger());
        // Uses loaded rather than started, because started expects init to return 0.
        auto strategy = loaded("day_timer_refused_" + std::to_string(++run),
                               dayTimerScript({"'tick', '1nSecond', '20240101093000', 'SH'", c.registration}));
        EXPECT_EQ(onWork<int>([&] { return strategy->init(); }), 1);
        const auto lines = log.matching(std::string("init error:") + c.reason);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, utils::LOG_ERROR);
        EXPECT_EQ(messages(), (HostRecord::Lines{{23, c.reason}}));
        drainLoop(g_outputLoop);
        EXPECT_EQ(m_host.output(), (HostRecord::Lines{{se::STD_DATA_ERROR, c.reason}}));
        EXPECT_TRUE(se::StrategonTestAccess(*strategy).pollingTimers().empty());
        // The good registration has a past start and a step of one second, so had its timer
        // survived, it would have fired by now.
        advance(kSecondMs);
        EXPECT_TRUE(staysAt(*strategy, 0)) << "a timer of the failed init fired";
    }
}

TEST_F(TIMER_TEST, SecondInitCancelsTheTimersOfTheFirst) {
    auto strategy = started("day_timer_reinit", dayTimerScript({"'tick', '1nSecond', '20240101093000', 'SH'"}));
    const auto first = se::StrategonTestAccess(*strategy).pollingTimers();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(awaitCalls(*strategy, 1));
    // Opened after the first init, so the one cancel line counted below belongs to the second.
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(onWork<int>([&] { return strategy->init(); }), 0);
    EXPECT_EQ(log.matching("PyTimer cancel task  reqId = day_timer_reinit, Func = tick").size(), 1u);
    const auto second = se::StrategonTestAccess(*strategy).pollingTimers();
    // Registrations add up over inits: the first left one, the second init of the script adds
    // another, and a timer starts for both.
    ASSERT_EQ(second.size(), 2u) << "the script registered once more";
    EXPECT_NE(second[0], first[0]);
    EXPECT_NE(second[1], first[0]);
    EXPECT_TRUE(awaitCalls(*strategy, 3)) << "the two new timers fire at once, the old one no more";
    // One call from the first init and one from each new timer make 3. A step adds two, giving 5;
    // a surviving old timer would make it 6.
    advance(kSecondMs);
    EXPECT_TRUE(awaitCalls(*strategy, 5));
}

// The script has no init, so the cases schedule runs themselves. Python looks up globals when a
// function is called, so cancelled may be defined after self_cancel, and key is set by the case
// that uses it.
const char* const kScheduleScript = R"(calls = []
starts = []

def run(C):
    calls.append('run')

def bad(C):
    calls.append('bad')
    raise ValueError('timer failed')

def self_cancel(C):
    calls.append('self_cancel')
    cancelled.append(C.cancel_scheduled_run(key))

cancelled = []
)";

TEST_F(TIMER_TEST, ScheduledRunRunsAsOftenAsItsLimitSays) {
    struct Case {
        int limit;
        size_t runs;
    };
    // A limit of 0 still gives one run, like a limit of 1. The cases below that pass -1 get runs
    // that go on until they are cancelled or stopped.
    const Case cases[] = {{3, 3}, {1, 1}, {0, 1}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        auto strategy = started("schedule_limit_" + std::to_string(++run), kScheduleScript);
        utils::ScopedLogCapture log(se::engineLogger());
        // The first run time is an absolute time in milliseconds. The clock is not set back
        // between cases: the second begins at m_now + 4000, when this time has already passed, and
        // its first run still falls within the next second.
        const int key = evalInScript<int>(*strategy, "C.schedule_run(run, 10, " + std::to_string(m_now + kSecondMs) +
                                                         ", " + std::to_string(c.limit) + ", 1000, 'limited')");
        EXPECT_NE(key, 0);
        for (size_t runs = 1; runs <= c.runs; ++runs) {
            advance(kSecondMs);
            EXPECT_TRUE(awaitCalls(*strategy, runs));
        }
        advance(kSecondMs);
        EXPECT_TRUE(staysAt(*strategy, c.runs));
        EXPECT_EQ(linesLike(log, "PyTimer ", " stop"), 1u);
        // A finished run keeps its entry, so the first cancel finds it and returns true. That
        // cancel removes the entry, and the second returns false.
        EXPECT_TRUE(evalInScript<bool>(*strategy, "C.cancel_scheduled_run(" + std::to_string(key) + ")"))
            << "a run that reached its limit is still registered";
        EXPECT_FALSE(evalInScript<bool>(*strategy, "C.cancel_scheduled_run(" + std::to_string(key) + ")"));
    }
}

// The interval counts from the end of a run: a run that takes 300 ms starts the next 1300 ms
// after its own start.
TEST_F(TIMER_TEST, IntervalCountsFromTheEndOfTheRun) {
    auto strategy = started("schedule_interval", kScheduleScript);
    utils::TestClock& clock = m_clock.clock();
    // The module's attributes are Python objects, so they are set on the work thread. Calling take
    // moves the test clock in the middle of a run, which makes the run last 300 ms without any
    // real waiting.
    onWork<void>([&] {
        py::object module = se::StrategonTestAccess(*strategy).module().get();
        module.attr("clock_now") = py::cpp_function([&clock] { return clock.nowMs(); });
        module.attr("take") = py::cpp_function([&clock](int64_t ms) { clock.advance(ms); });
    });
    // Only an expression can be evaluated here, so the function is defined through exec. exec
    // returns None, so the or goes on to schedule_run and the whole yields its key.
    evalInScript<int>(*strategy, "exec('def slow(C):\\n    starts.append(clock_now())\\n    calls.append(\\'slow\\')\\n"
                                 "    take(300)\\n', globals()) or C.schedule_run(slow, 1, " +
                                     std::to_string(m_now + kSecondMs) + ", 3, 1000, 'slow')");
    for (size_t runs = 1; runs <= 3; ++runs) {
        advance(kSecondMs);
        EXPECT_TRUE(awaitCalls(*strategy, runs));
    }
    // The first run starts at 1000 and ends at 1300, so the next is due at 2300, which the next
    // advance of 1000 reaches exactly. That one ends at 2600 and the third starts at 3600.
    // Counting from the start would make the second due at 2000.
    EXPECT_EQ(evalInScript<std::vector<int64_t>>(*strategy, "starts"),
              (std::vector<int64_t>{m_now + 1000, m_now + 2300, m_now + 3600}));
}

// An interval of 0 or less would fire again at once, for ever: the run waits 1 ms.
TEST_F(TIMER_TEST, IntervalOfZeroOrLessWaitsOneMillisecond) {
    for (const char* interval : {"0", "-5"}) {
        SCOPED_TRACE(interval);
        auto strategy = started(std::string("schedule_zero_interval") + interval, kScheduleScript);
        // Taken from the clock and not from m_now, because the first case has moved the clock on
        // by 1002 ms.
        evalInScript<int>(*strategy, "C.schedule_run(run, 1, " + std::to_string(m_clock.clock().nowMs() + kSecondMs) +
                                         ", 3, " + interval + ", 'fast')");
        advance(kSecondMs);
        EXPECT_TRUE(awaitCalls(*strategy, 1));
        // With the clock standing still, a run that did not wait would use up its limit of 3 here.
        EXPECT_TRUE(staysAt(*strategy, 1));
        for (size_t runs = 2; runs <= 3; ++runs) {
            advance(1);
            EXPECT_TRUE(awaitCalls(*strategy, runs));
        }
    }
}

TEST_F(TIMER_TEST, CancelByNameEndsEveryRunOfTheName) {
    auto strategy = started("schedule_name", kScheduleScript);
    for (int i = 0; i < 3; ++i)
        evalInScript<int>(*strategy, "C.schedule_run(run, 1, " + std::to_string(m_now + kSecondMs) + ", -1, 1000, 'trio')");
    // The longer name would be caught by a cancel that matched prefixes, so its run has to
    // survive.
    evalInScript<int>(*strategy, "C.schedule_run(run, 1, " + std::to_string(m_now + kSecondMs) + ", -1, 1000, 'trio2')");
    advance(kSecondMs);
    EXPECT_TRUE(awaitCalls(*strategy, 4));
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_TRUE(evalInScript<bool>(*strategy, "C.cancel_scheduled_run('trio')"));
    EXPECT_EQ(log.matching("PyTimer trio canceled").size(), 1u);
    EXPECT_EQ(log.matching("cancel task").size(), 3u) << "only the runs of that very name";
    // The four runs made 4 calls; after the cancel this step adds only that of trio2, making 5.
    advance(kSecondMs);
    EXPECT_TRUE(awaitCalls(*strategy, 5));
    EXPECT_FALSE(evalInScript<bool>(*strategy, "C.cancel_scheduled_run('trio')"));
    EXPECT_EQ(se::StrategonTestAccess(*strategy).pyTimers().size(), 1u);
}

TEST_F(TIMER_TEST, RunOfNoneCallsNothingAndARaisingRunGoesOn) {
    auto strategy = started("schedule_none", kScheduleScript);
    utils::ScopedLogCapture log(se::engineLogger());
    const int none = evalInScript<int>(*strategy, "C.schedule_run(None, 1, 0, 1, 1000, 'none')");
    advance(1);  // a past first run time: 1 ms on
    // A run of None leaves nothing in calls, so the log line is the sign that it took place.
    EXPECT_TRUE(eventually([&] { return !log.matching("runPythonTimerFunc(" + std::to_string(none) + ") end").empty(); }));
    EXPECT_TRUE(messages().empty());

    // The clock stands at m_now + 1 by now, so the next advance of 1 ms reaches this time exactly.
    evalInScript<int>(*strategy, "C.schedule_run(bad, 1, " + std::to_string(m_now + 2) + ", 2, 1000, 'bad')");
    advance(1);
    EXPECT_TRUE(awaitCalls(*strategy, 1));
    advance(kSecondMs);
    EXPECT_TRUE(awaitCalls(*strategy, 2)) << "the run goes on after raising";
    const auto sent = messages();
    // One message for each of the two raises; the run of None sent none.
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& message : sent) {
        EXPECT_EQ(message.first, 23);
        EXPECT_NE(message.second.find("ValueError: timer failed"), std::string::npos) << message.second;
    }
    EXPECT_NE(outputText().find("ValueError: timer failed"), std::string::npos);
}

TEST_F(TIMER_TEST, RunThatCancelsItselfRunsOnce) {
    auto strategy = started("schedule_self", kScheduleScript);
    utils::ScopedLogCapture log(se::engineLogger());
    // Passing globals() to exec stores key in the module, where self_cancel looks it up. The clock
    // stands still until the advance below, so key is set before the run needs it.
    const int key = evalInScript<int>(*strategy, "exec('key = C.schedule_run(self_cancel, 1, 0, -1, 1000, \\'self\\')', "
                                                 "globals()) or key");
    advance(1);
    EXPECT_TRUE(awaitCalls(*strategy, 1));
    advance(kSecondMs);
    EXPECT_TRUE(staysAt(*strategy, 1));
    // The cancel returns true even from inside the run it ends.
    EXPECT_EQ(evalInScript<std::vector<bool>>(*strategy, "cancelled"), std::vector<bool>{true});
    EXPECT_EQ(log.matching("PyTimer " + std::to_string(key) + " canceled").size(), 1u);
    EXPECT_EQ(linesLike(log, "PyTimer ", " cancel task"), 1u);
    EXPECT_EQ(linesLike(log, "PyTimer ", " stop"), 1u);
}

TEST_F(TIMER_TEST, WithoutItsStrategyAtTheHostNothingIsScheduled) {
    auto strategy = started("schedule_unregistered", kScheduleScript);
    // Scheduling and cancelling look the strategy up by its request id. Once it is removed,
    // schedule_run returns 0, which is why a successful key is checked to differ from 0, and both
    // forms of cancel return false.
    utils::CSingletonT<se::FormulaManager>::instance()->removeFormula("schedule_unregistered");
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(evalInScript<int>(*strategy, "C.schedule_run(run, 1, 0, 1, 1000, 'lost')"), 0);
    EXPECT_FALSE(evalInScript<bool>(*strategy, "C.cancel_scheduled_run('lost')"));
    EXPECT_FALSE(evalInScript<bool>(*strategy, "C.cancel_scheduled_run(5)"));
    EXPECT_EQ(log.matching("scheduleRunAt, formula instance not found, schedule_unregistered").size(), 1u);
    EXPECT_EQ(log.matching("cancelScheduledRun lost, formula instance not found, schedule_unregistered").size(), 1u);
    EXPECT_EQ(log.matching("cancelScheduledRun 5, formula instance not found, schedule_unregistered").size(), 1u);
    EXPECT_TRUE(se::StrategonTestAccess(*strategy).pyTimers().empty());
}

// A subscription of the strategy's table that counts its unsubscribe calls.
class CountingSubscription : public se::Subscription {
public:
    // The counter is shared so that it outlives the subscriptions, which the stop drops, and the
    // case can still read it afterwards.
    explicit CountingSubscription(std::shared_ptr<std::atomic<int>> calls) : m_calls(std::move(calls)) {}
    void unsubscribe() override { ++*m_calls; }

private:
    std::shared_ptr<std::atomic<int>> m_calls;
};

TEST_F(TIMER_TEST, StopEndsEveryTimerAndSubscriptionAndReleasesTheStrategy) {
    std::weak_ptr<se::Strategon> released;
    auto unsubscribed = std::make_shared<std::atomic<int>>(0);
    py::object* calledList = nullptr;  // made and dropped on the work thread
    {
        // The added line is part of init, so the script has a day timer that is due at once and a
        // scheduled run due 1 ms later. Together they make the 2 calls awaited below.
        auto strategy = started("stop_timers", dayTimerScript({"'tick', '1nSecond', '20240101093000', 'SH'"}) +
                                                   "    C.schedule_run(tick, 1, 0, -1, 1000, 'again')\n",
                                false);
        se::StrategonTestAccess access(*strategy);
        for (int64_t id : {11, 12}) access.addSubscription(id, boost::make_shared<CountingSubscription>(unsubscribed));
        advance(1);
        EXPECT_TRUE(awaitCalls(*strategy, 2));
        // The script's list outlives its module, which the stop releases.
        calledList = onWork<py::object*>([&] { return new py::object(access.module().get().attr("calls")); });
        strategy->unsubscribe();
        EXPECT_EQ(unsubscribed->load(), 2) << "once each, on the host's thread";
        // The subscriptions are unsubscribed within the call itself, but the timers end on the
        // work loop, so it is drained before the tables are checked.
        drainLoop(g_workLoop);
        EXPECT_EQ(access.subscriptionCount(), 0u);
        EXPECT_TRUE(access.pollingTimers().empty());
        EXPECT_TRUE(access.pyTimers().empty());
        // Only a weak reference leaves the block. The case's own strong one ends with it, so if
        // the strategy does not expire, something in the engine holds it.
        released = strategy;
    }
    // Both timers have a step of one second, so either would have come due several times if the
    // stop had missed it.
    for (int i = 0; i < 5; ++i) advance(kSecondMs);
    drainLoop(g_workLoop);
    EXPECT_TRUE(eventually([&] { return released.expired(); })) << "the engine still holds the stopped strategy";
    EXPECT_EQ(unsubscribed->load(), 2);
    EXPECT_EQ(onWork<size_t>([&] {
                  const size_t length = py::len(*calledList);
                  delete calledList;
                  return length;
              }),
              2u)
        << "a timer called the script after the stop";
}

// These run on the system clock: a scheduled run loops for ever until the stop interrupts it.
class TIMER_STOP_TEST : public TimerTestBase {};

// The stop function does some work between its two prints so that an interrupt meant for spin, but
// landing late, would cut it short and lose the last line. The sum of 0 to 199999 is 199999 *
// 200000 / 2 = 19999900000.
const char* const kBusyScript = R"(calls = []

def spin(C):
    calls.append('spin')
    while True:
        pass

def stop(C):
    print('busy stop begins')
    total = 0
    for i in range(200000):
        total += i
    print('busy stop ends %d' % total)

def init(C):
    C.schedule_run(spin, 1, 0, 1, 1000, 'spin')
)";

TEST_F(TIMER_STOP_TEST, StopInterruptsOnlyTheStrategyWhoseScriptRuns) {
    auto idle = started("stop_idle", "calls = []\n\ndef stop(C):\n    print('idle stop')\n");
    auto busy = started("stop_busy", kBusyScript);
    se::StrategonTestAccess busyAccess(*busy);
    // Asked directly and not through calls, because spin occupies the work thread and nothing
    // queued there would be answered.
    ASSERT_TRUE(eventually([&] { return busyAccess.scriptRunning(); }));

    idle->unsubscribe();
    // The idle strategy's own stop function has to wait behind the loop, so its output is checked
    // only after the busy strategy is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(busyAccess.scriptRunning()) << "the idle strategy's stop interrupted the busy one";

    busy->unsubscribe();
    EXPECT_TRUE(eventually([&] { return !busyAccess.scriptRunning(); })) << "the busy loop did not end";
    drainLoop(g_workLoop);
    const std::string output = outputText();
    EXPECT_NE(output.find("idle stop"), std::string::npos) << output;
    EXPECT_NE(output.find("busy stop begins"), std::string::npos) << output;
    EXPECT_NE(output.find("busy stop ends 19999900000"), std::string::npos) << "the stop function ran to its end\n"
                                                                               << output;
}

// A stop function that never returns ends at the host's second unsubscribe, which interrupts it
// alone: a neighbour whose busy scheduled runs wait behind it runs each of them to its end.
TEST_F(TIMER_STOP_TEST, SecondUnsubscribeInterruptsALoopingStopFunctionOnly) {
    auto neighbour = started("stop_neighbour", R"(calls = []

def busy(C):
    calls.append('begin')
    total = 0
    for i in range(300000):
        total += i
    calls.append('end')

def init(C):
    C.schedule_run(busy, 1, 0, -1, 100, 'busy')
)");
    // Two entries are one whole run, so the neighbour is known to be working before the looping
    // stop blocks the thread.
    ASSERT_TRUE(eventually([&] { return calls(*neighbour).size() >= 2; }));
    std::weak_ptr<se::Strategon> released;
    {
        auto looping = started("stop_looping", "calls = []\n\ndef stop(C):\n    while True:\n        pass\n", false);
        released = looping;
        looping->unsubscribe();
        // Gives the stop function time to start and enter its loop, so that the second unsubscribe
        // meets it running.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(released.expired()) << "the stop function returned by itself";
        looping->unsubscribe();
    }
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return released.expired(); })) << "the looping stop was never interrupted";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    const size_t before = calls(*neighbour).size();
    // Four more entries are two more runs, made after the looping stop has ended.
    ASSERT_TRUE(eventually([&] { return calls(*neighbour).size() >= before + 4; }));
    // Read between two runs, on the work thread.
    const std::vector<std::string> seen = calls(*neighbour);
    // A whole run adds "begin" and then "end", so even places hold the one and odd places the
    // other. An interrupted run would leave its "begin" without an "end" and shift what follows.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i % 2 == 0 ? "begin" : "end") << "run " << i / 2 << " of the neighbour was interrupted";
}

#if PY_VERSION_HEX >= 0x03070000
// Without __main__.ForceInterrupt, which the start-up script defines, the stop still ends the loop.
TEST_F(TIMER_STOP_TEST, WithoutForceInterruptTheStopRaisesKeyboardInterrupt) {
    // Fetches the module anew at each call, so that no Python object is held in a local of the
    // test thread.
    const auto main = [] { return py::module_::import("__main__"); };
    py::object* saved = nullptr;  // dropped on the work thread
    // Done before the busy strategy starts, so the function is already gone when the stop looks
    // for it.
    onWork<void>([&] {
        saved = new py::object(main().attr("ForceInterrupt"));
        py::delattr(main(), "ForceInterrupt");
    });
    auto busy = started("stop_no_force", kBusyScript);
    se::StrategonTestAccess busyAccess(*busy);
    ASSERT_TRUE(eventually([&] { return busyAccess.scriptRunning(); }));
    utils::ScopedLogCapture log(se::engineLogger());
    busy->unsubscribe();
    EXPECT_TRUE(eventually([&] { return !busyAccess.scriptRunning(); })) << "the busy loop did not end";
    drainLoop(g_workLoop);
    const auto errors = log.matching("__main__ has no ForceInterrupt");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, utils::LOG_ERROR);
    const auto sent = messages();
    ASSERT_FALSE(sent.empty());
    // The interrupt reaches the host as the error of the run it ended, like any exception a
    // scheduled run raises.
    EXPECT_NE(sent[0].second.find("KeyboardInterrupt"), std::string::npos) << sent[0].second;
    // __main__ is shared by all scripts of the process, so the function is put back for later
    // cases. The saved object is deleted here because releasing it must happen on the work thread.
    onWork<void>([&] {
        main().attr("ForceInterrupt") = *saved;
        delete saved;
    });
}
#endif

}  // namespace
