#include "basetask/OrderWaiter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kdservice {
namespace {

using Clock = std::chrono::steady_clock;

TEST(OrderWaiter, NoTimeReturnsAtOnce) {
    OrderWaiter waiter;
    const auto start = Clock::now();
    waiter.wait(0);
    waiter.wait(-1);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
}

TEST(OrderWaiter, WaitsAboutTheTimeWithoutNotify) {
    OrderWaiter waiter;
    waiter.notify();  // nobody waits: the wake-up is lost, not kept for the wait below
    const auto start = Clock::now();
    waiter.wait(20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
}

// A wake-up sent before the wait has begun is lost, so the other thread keeps sending until
// the wait has ended.
TEST(OrderWaiter, NotifyFromAnotherThreadEndsTheWaitEarly) {
    OrderWaiter waiter;
    std::atomic<bool> ended{false};
    std::thread notifier([&] {
        while (!ended) {
            waiter.notify();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto start = Clock::now();
    waiter.wait(10000);
    const auto waited = Clock::now() - start;
    ended = true;
    notifier.join();
    EXPECT_LT(waited, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kdservice
