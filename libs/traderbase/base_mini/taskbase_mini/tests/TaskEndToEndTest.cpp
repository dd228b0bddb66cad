#include "TaskFixture.h"

#include "net/RPCEngine.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace kdservice {
namespace {

// What the logic received from the task's quote subscription, shared with the test.
struct Received {
    std::mutex mutex;
    std::vector<int> times;
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }
};

// A logic that subscribes to the quotes of 600000.SH when it starts.
class QuoteLogic : public RecordingLogic {
public:
    QuoteLogic(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail,
               std::shared_ptr<Received> received)
        : RecordingLogic(std::move(strand), std::move(detail)), m_received(std::move(received)) {}
    void runInstantly() override {
        if (m_bRunning) return;
        m_bRunning = true;
        const auto task = m_taskImp.lock();
        auto received = m_received;
        task->subscribePrice(0, "SH", "600000", [received](boost::shared_ptr<CPriceData> quote) {
            std::lock_guard<std::mutex> lock(received->mutex);
            received->times.push_back(quote->m_nTime);
        });
    }

private:
    std::shared_ptr<Received> m_received;
};

bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

using TaskEndToEnd = TaskFixture;

// A task on the engine's strand "tasks" is run, paused, resumed and stopped by operation records
// from two threads; the host's data centre sees a report of each status, and the logic receives
// the feed's snapshots until the stop completes the task.
TEST_F(TaskEndToEnd, OperationsFromTwoThreadsReachTheHost) {
    net::RPCEngine engine;
    engine.init(net::NetSettings{});
    m_strand = engine.getStrand("tasks");
    const auto task = makeTask(TASK_STATUS_CREATED);
    const auto received = std::make_shared<Received>();
    auto logic = boost::make_shared<QuoteLogic>(m_strand, task->getTaskDetail(), received);
    logic->setTaskImp(task);
    task->setTaskLogic(logic);
    logic.reset();

    const auto reportCount = [this](size_t n) { return waitFor([this, n] { return reports().size() >= n; }); };
    std::thread first([&] {
        task->dispatch(opRecord(TASK_OP_RUN, "u1"));
        ASSERT_TRUE(reportCount(2));
        task->dispatch(opRecord(TASK_OP_RESUME, "u1"));
    });
    std::thread second([&] {
        ASSERT_TRUE(reportCount(1));
        m_feed->publishNext();
        m_feed->publishNext();
        ASSERT_TRUE(waitFor([&] { return received->count() == 2; }));
        task->dispatch(opRecord(TASK_OP_PAUSE, "u2"));
        ASSERT_TRUE(reportCount(3));
        task->dispatch(opRecord(TASK_OP_STOP, "u2"));
    });
    first.join();
    second.join();
    ASSERT_TRUE(reportCount(4));

    std::vector<int> statuses;
    for (const auto& report : reports()) statuses.push_back(report->m_eStatus);
    EXPECT_EQ((std::vector<int>{3, 4, 3, 8}), statuses);
    EXPECT_EQ("用户u2终止任务", reports().back()->m_strMsg);
    EXPECT_FALSE(task->getTaskLogic());

    m_feed->publishNext();
    m_feed->waitUntilIdle();
    std::promise<void> strandPassed;
    m_strand->post([&] { strandPassed.set_value(); });
    strandPassed.get_future().wait();
    EXPECT_EQ((std::vector<int>{93100, 93200}), received->times);
    engine.stop();
}

}  // namespace
}  // namespace kdservice
