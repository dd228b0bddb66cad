// The engine's thread owner: its destruction (the process's exit) stops the loops and joins every
// thread it started.
#include "enginetest.h"
#include "loopthreads.h"

#include "ThreadEndMark.h"

#include <boost/asio/io_service.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <future>

#define LOOP_THREADS_TEST KD_ENGINE_SUITE(LoopThreads)

namespace {

TEST(LOOP_THREADS_TEST, DestructionStopsTheLoopsAndJoinsEveryThread) {
    boost::asio::io_service loop;
    // Keeps the loop's run() from returning when no handler is queued, so the loop thread goes on
    // until the destructor of threads stops it.
    boost::asio::io_service::work guard(loop);
    ThreadEndMark loopThread, taskThread;
    std::promise<void> taskRunning, taskMayEnd;
    {
        se::LoopThreads threads;
        threads.startLoop(loop, "loop_test");
        boost::asio::post(loop, [&loopThread] { loopThread.mark(); });
        threads.startTask("task_test", [&] {
            taskThread.mark();
            taskRunning.set_value();
            taskMayEnd.get_future().wait();
        });
        // The task is known to be running before it is released, and it is released before the
        // scope ends: the join in the destructor would otherwise wait for it forever.
        taskRunning.get_future().wait();
        taskMayEnd.set_value();
    }
    EXPECT_TRUE(loopThread.ended());
    EXPECT_TRUE(taskThread.ended());
}

}  // namespace
