// What the process's exit does to the engine's loops: they stop, and their threads end before the
// static objects made before the engine started are destroyed (log4cxx's among them), so a task
// that ends during the exit, such as a strategy timer released on its loop, logs into a live
// logger and reads a live clock.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "utils/Clock.h"
#include "utils/Log.h"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#define EXIT_DEATH_TEST KD_ENGINE_SUITE(ExitDeathTest)

namespace {

// Made before the engine's threads, so the exit destroys it after them. A loop task still running
// then, or one run after the exit began, leaves the process with a code of its own.
struct ExitWitness {
    std::atomic<bool> busyTaskEnded{false};
    std::atomic<bool> queuedTaskRan{false};
    ~ExitWitness() {
        if (!busyTaskEnded) {
            std::fputs("a loop task still ran while the static objects were destroyed\n", stderr);
            _exit(3);
        }
        if (queuedTaskRan) {
            std::fputs("a task queued behind it ran during the exit\n", stderr);
            _exit(4);
        }
    }
};

// Runs in a death-test child: starts the loops, keeps the callback loop busy in a task that logs
// as it ends, queues another task behind it and exits the process meanwhile.
[[noreturn]] void exitWhileALoopIsBusy() {
    static ExitWitness witness;
    se::startEngineThreads();
    std::promise<void> running;
    boost::asio::post(g_callbackLoop, [&running] {
        running.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        KD_LOG_INFO(se::engineLogger(), "the busy task ended");
        witness.busyTaskEnded = true;
    });
    boost::asio::post(g_callbackLoop, [] { witness.queuedTaskRan = true; });
    running.get_future().wait();
    std::exit(0);
}

// Runs in a death-test child: starts the loops and exits while a work-loop task reads the clock,
// which timers do. Nothing has read the clock before the engine started, so the task makes it.
[[noreturn]] void exitWhileALoopReadsTheClock() {
    se::startEngineThreads();
    std::promise<void> running;
    boost::asio::post(g_workLoop, [&running] {
        utils::clockSource();  // read once before the exit begins, as a timer of a strategy would
        running.set_value();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < until) utils::clockSource()->nowMs();
    });
    running.get_future().wait();
    std::exit(0);
}

// The library's load starts the market-data cache's threads: a forked copy of this process could
// keep a lock one of them holds, so each child starts the program afresh.
class EXIT_DEATH_TEST : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EXIT_DEATH_TEST, LoopThreadsEndBeforeTheStaticObjectsMadeBeforeThemGo) {
    EXPECT_EXIT(exitWhileALoopIsBusy(), ::testing::ExitedWithCode(0), "");
}

TEST_F(EXIT_DEATH_TEST, TheClockOutlivesTheLoopsThatReadIt) {
    EXPECT_EXIT(exitWhileALoopReadsTheClock(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
