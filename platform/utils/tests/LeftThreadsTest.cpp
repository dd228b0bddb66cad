#include "utils/LeftThreads.h"

#include "ThreadEndMark.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// A thread hands itself over, as an owner destroyed by one of its own jobs does: the join waits
// for its end, thread-local clean-up included.
TEST(LeftThreads, AThreadHandedOverOnItselfIsJoined) {
    ThreadEndMark mark;
    std::promise<std::thread> self;
    std::future<std::thread> handed = self.get_future();
    std::promise<void> handedOver;
    std::thread thread([&mark, &handed, &handedOver] {
        mark.mark();
        utils::joinLater(handed.get());
        handedOver.set_value();
    });
    self.set_value(std::move(thread));
    handedOver.get_future().wait();
    utils::joinLeftThreads();
    EXPECT_TRUE(mark.ended());
}

// A handed thread that joins the handed threads itself (it ends the process, say) skips its own
// join, which would wait for itself; a later call from another thread joins it.
TEST(LeftThreads, TheCallingThreadIsLeftForALaterCall) {
    ThreadEndMark mark;
    std::promise<std::thread> self;
    std::future<std::thread> handed = self.get_future();
    std::promise<void> returned;
    std::thread thread([&mark, &handed, &returned] {
        mark.mark();
        utils::joinLater(handed.get());
        utils::joinLeftThreads();
        returned.set_value();
    });
    self.set_value(std::move(thread));
    returned.get_future().wait();
    utils::joinLeftThreads();
    EXPECT_TRUE(mark.ended());
}

}  // namespace
