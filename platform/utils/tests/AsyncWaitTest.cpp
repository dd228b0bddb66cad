#include "utils/AsyncWait.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Handlers of waits on one strand never overlap, though four threads run the loop, and each
// fires once, in the order of the deadlines.
TEST(AsyncWait, FiresOnceOnTheStrandInDeadlineOrder) {
    boost::asio::io_service loop;
    auto strand = boost::make_shared<boost::asio::io_service::strand>(loop);
    std::vector<int> fired;
    int running = 0;
    bool overlapped = false;
    for (int i : {3, 1, 2, 0}) {
        utils::async_wait_milSeconds(strand, i * 5, [&, i](const boost::system::error_code& error) {
            EXPECT_FALSE(error);
            overlapped |= ++running > 1;
            EXPECT_TRUE(strand->running_in_this_thread());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            fired.push_back(i);
            --running;
        });
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&] { loop.run(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(overlapped);
}

TEST(AsyncWait, WaitsAtLeastTheTime) {
    boost::asio::io_service loop;
    boost::asio::io_service::strand strand(loop);
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firedAt;
    utils::async_wait_milSeconds(strand, 20, [&](const boost::system::error_code&) {
        firedAt = std::chrono::steady_clock::now();
    });
    utils::async_wait_milSeconds(strand, -5, [](const boost::system::error_code& error) { EXPECT_FALSE(error); });
    loop.run();
    EXPECT_GE(firedAt - start, std::chrono::milliseconds(20));
}

// The wait holds its timer; a loop destroyed with the wait pending must free both (the leak check
// of the sanitizer build sees it otherwise).
TEST(AsyncWait, DestroyedLoopDropsThePendingWait) {
    bool called = false;
    {
        boost::asio::io_service loop;
        boost::asio::io_service::strand strand(loop);
        utils::async_wait_milSeconds(strand, 60000, [&](const boost::system::error_code&) { called = true; });
        loop.poll();  // nothing due yet
        EXPECT_FALSE(called);
    }
    EXPECT_FALSE(called);
}

// A recorded wait arms no timer: the loop has nothing to do until the test fires it, and then
// the handler runs on its strand with a success result; a wait armed by a fired handler stays
// recorded for the next firing, and the waits left at the end are dropped uncalled.
TEST(AsyncWait, RecorderHoldsWaitsUntilFired) {
    boost::asio::io_service loop;
    auto strand = boost::make_shared<boost::asio::io_service::strand>(loop);
    std::vector<int> fired;
    bool droppedCalled = false;
    {
        utils::ScopedWaitRecorder recorder;
        utils::async_wait_milSeconds(strand, 60000, [&](const boost::system::error_code& error) {
            EXPECT_FALSE(error);
            EXPECT_TRUE(strand->running_in_this_thread());
            fired.push_back(1);
            utils::async_wait_milSeconds(strand, 1000, [&](const boost::system::error_code&) { droppedCalled = true; });
        });
        utils::async_wait_milSeconds(*strand, -3, [&](const boost::system::error_code&) { fired.push_back(2); });
        EXPECT_EQ(recorder.armed(), (std::vector<int64_t>{60000, 0}));
        EXPECT_EQ(loop.run(), 0u);

        EXPECT_EQ(recorder.fireAll(), 2u);
        loop.restart();
        loop.run();
        EXPECT_EQ(fired, (std::vector<int>{1, 2}));
        EXPECT_EQ(recorder.armed(), (std::vector<int64_t>{1000}));
        EXPECT_THROW(utils::ScopedWaitRecorder second, std::logic_error);
    }
    loop.restart();
    loop.run();
    EXPECT_FALSE(droppedCalled);
}

}  // namespace
