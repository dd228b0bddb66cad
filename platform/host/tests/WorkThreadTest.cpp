#include "WorkThread.h"

#include "ThreadEndMark.h"
#include "utils/LeftThreads.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>

namespace host {
namespace {

TEST(WorkThread, WaitingFromOneOfItsOwnJobsIsRefused) {
    WorkThread thread("work_test");
    std::promise<bool> refused;
    thread.post([&] {
        try {
            thread.waitUntilIdle();
            refused.set_value(false);
        } catch (const std::logic_error&) {
            refused.set_value(true);
        }
    });
    EXPECT_TRUE(refused.get_future().get());
}

// A job that lets go of the last owner of its own thread: the thread ends after the job, nothing
// it touches afterwards has been freed (the sanitizer build would say so), and it is joined among
// the left threads.
TEST(WorkThread, AJobMayDestroyItsOwnThread) {
    auto thread = std::make_unique<WorkThread>("work_test");
    auto destroyed = std::make_shared<std::promise<void>>();  // the job outlives this test's wait
    std::future<void> done = destroyed->get_future();
    ThreadEndMark mark;
    thread->post([&thread, &mark, destroyed] {
        mark.mark();
        thread.reset();
        destroyed->set_value();
    });
    done.wait();
    EXPECT_FALSE(thread);
    utils::joinLeftThreads();
    EXPECT_TRUE(mark.ended());
}

// Destroyed from another thread, it has joined its thread when the destructor returns.
TEST(WorkThread, DestructionJoinsTheThread) {
    ThreadEndMark mark;
    {
        WorkThread thread("work_test");
        thread.post([&mark] { mark.mark(); });
        thread.waitUntilIdle();
    }
    EXPECT_TRUE(mark.ended());
}

// The count is of the jobs its users posted: a wait posts none of its own, so waiting on an idle
// thread leaves the count as it was.
TEST(WorkThread, PostedCountCountsThePostsAndNotTheWaits) {
    WorkThread thread("count");
    EXPECT_EQ(thread.postedCount(), 0u);
    thread.waitUntilIdle();
    EXPECT_EQ(thread.postedCount(), 0u);
    thread.post([] {});
    thread.post([] {});
    thread.waitUntilIdle();
    EXPECT_EQ(thread.postedCount(), 2u);
}

}  // namespace
}  // namespace host
