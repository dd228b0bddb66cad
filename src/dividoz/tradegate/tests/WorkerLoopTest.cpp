#include "WorkerLoop.h"

#include "ThreadEndMark.h"
#include "utils/LeftThreads.h"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

namespace {

constexpr int kWorkers = 3;

// Marks each worker of the loop: the handlers hold one worker each until all have arrived.
std::vector<std::unique_ptr<ThreadEndMark>> markEveryWorker(broker::WorkerLoop& workers) {
    std::vector<std::unique_ptr<ThreadEndMark>> marks;
    std::vector<std::future<void>> arrived;
    auto allArrived = std::make_shared<std::promise<void>>();
    std::shared_future<void> go = allArrived->get_future().share();
    for (int i = 0; i < kWorkers; ++i) {
        marks.push_back(std::make_unique<ThreadEndMark>());
        auto here = std::make_shared<std::promise<void>>();
        arrived.push_back(here->get_future());
        boost::asio::post(workers.loop(), [mark = marks.back().get(), here, go] {
            mark->mark();
            here->set_value();
            go.wait();
        });
    }
    for (auto& one : arrived) one.wait();
    allArrived->set_value();
    return marks;
}

TEST(WorkerLoop, StopJoinsEveryWorker) {
    broker::WorkerLoop workers(kWorkers, "worker_test_");
    const auto marks = markEveryWorker(workers);
    workers.stop();
    for (const auto& mark : marks) EXPECT_TRUE(mark->ended());
}

// A worker that stops its own loop cannot join itself: it is handed over and joined there, the
// other workers by the stop itself.
TEST(WorkerLoop, AWorkerStoppingItsLoopIsJoinedAmongTheLeftThreads) {
    broker::WorkerLoop workers(kWorkers, "worker_test_");
    const auto marks = markEveryWorker(workers);
    std::promise<void> stopped;
    boost::asio::post(workers.loop(), [&workers, &stopped] {
        workers.stop();
        stopped.set_value();
    });
    stopped.get_future().wait();
    utils::joinLeftThreads();
    for (const auto& mark : marks) EXPECT_TRUE(mark->ended());
}

}  // namespace
