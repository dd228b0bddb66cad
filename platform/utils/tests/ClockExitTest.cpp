// What the process's exit does to the system's one clock: a thread still reading it while the
// static objects are destroyed (a loop thread, a detached worker) reads a live clock, whenever the
// clock was first read.
#include "utils/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

namespace {

// Runs in a death-test child: the clock is first read by a thread started before it, which goes on
// reading it while the process exits.
[[noreturn]] void exitWhileAThreadReadsTheClock() {
    std::promise<void> reading;
    std::thread([&reading] {
        utils::clockSource();
        reading.set_value();
        while (true) utils::clockSource()->nowMs();
    }).detach();
    reading.get_future().wait();
    std::exit(0);
}

// Each child starts the program afresh, so that nothing has read the clock before the thread does.
class ClockExitDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ClockExitDeathTest, AThreadReadingTheClockDuringTheExitReadsALiveClock) {
    EXPECT_EXIT(exitWhileAThreadReadsTheClock(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
