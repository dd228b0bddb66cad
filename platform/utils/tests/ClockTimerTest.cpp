// Timers on the system's one clock: a test clock moves them without real waiting.
#include "utils/ClockTimer.h"

#include <gtest/gtest.h>
#include <boost/asio/io_service.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Waits up to a second of real time for the count to reach the value.
bool reaches(const std::atomic<int>& count, int value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (count.load() < value && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return count.load() >= value;
}

TEST(ClockTimer, FiresWhenTheTestClockReachesItsExpiry) {
    utils::ScopedTestClock clock(1700000000000);
    boost::asio::io_service loop;
    utils::ClockTimer timer(loop);
    std::atomic<int> fired{0};
    timer.expires_from_now(std::chrono::milliseconds(5000));
    timer.async_wait([&](const boost::system::error_code& error) {
        if (!error) ++fired;
    });
    std::thread runner([&] { loop.run(); });

    clock.clock().advance(4999);
    EXPECT_FALSE(reaches(fired, 1)) << "one millisecond before the expiry";
    clock.clock().advance(1);
    EXPECT_TRUE(reaches(fired, 1));
    runner.join();
    EXPECT_EQ(timer.expires_at(), 1700000005000);
}

TEST(ClockTimer, SystemClockTimerWaitsRealTime) {
    boost::asio::io_service loop;
    utils::ClockTimer timer(loop);
    const auto started = std::chrono::steady_clock::now();
    timer.expires_from_now(std::chrono::milliseconds(20));
    timer.wait();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(19));
}

}  // namespace
