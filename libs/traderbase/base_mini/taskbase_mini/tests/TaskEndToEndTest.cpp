#include "TaskFixture.h"

#include "net/RPCEngine.h"
#include "corerecs/TradePushes.h"
#include "recordhub/DataCenter.h"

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

// Orders and cancels of a task at the counter, its replies on the counter's own thread: the
// counter's funds decide, its order id and texts reach the order and the callback, and a cancel by
// key leaves the order cancelled in the counter's store.
TEST_F(TaskEndToEnd, OrdersAndCancelsAtTheCounterAnswerOnItsThread) {
    m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::OwnThread);
    const auto task = makeTask(TASK_STATUS_RUNNING);
    attachLogic(task);
    std::vector<std::pair<boost::shared_ptr<IData>, utils::KDError>> outcomes;
    const TaskImp::OrderCallback callback = [&](boost::shared_ptr<IData> record, const utils::KDError& error) {
        outcomes.emplace_back(record, error);
    };
    const auto settle = [&] {
        m_primitive->waitUntilReplied();
        drain();
    };
    const auto within = sampleBuy(1000, 10.35);  // 10350 of the 100000 available
    const auto beyond = sampleBuy(9000, 10.35);  // 93150 of the 89650 left
    onStrand([&] { task->order_async(within, callback); });
    settle();
    onStrand([&] { task->order_async(beyond, callback); });
    settle();

    ASSERT_EQ(2u, outcomes.size());
    EXPECT_TRUE(outcomes[0].second.isSuccess()) << outcomes[0].second.errorMsg();
    EXPECT_EQ(1, within->m_nOrderID);
    EXPECT_EQ(utils::KDError(host::COUNTER_NO_FUNDS, "not enough funds"), outcomes[1].second);
    EXPECT_EQ(host::COUNTER_NO_FUNDS, beyond->m_nErrorId);
    EXPECT_EQ("not enough funds", beyond->m_strErrorMsg);
    const auto data = DataCenter::instance()->checkAccount(within->m_accountInfo->getHashKey(0));
    ASSERT_TRUE(data);
    EXPECT_DOUBLE_EQ(89650, data->getAccountDetail()->m_dAvailable) << "the accepted buy's funds are frozen";

    utils::KDError error;
    ASSERT_TRUE(task->cancel(within->getKey(), error));
    settle();
    const auto orders = m_counter->orders("sample_account");
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(host::OrderState::Cancelled, orders[0].state);
    std::vector<boost::shared_ptr<COrderDetailV2>> details;
    data->getDatas(details);
    ASSERT_EQ(1u, details.size());
    EXPECT_EQ(ENTRUST_STATUS_54, details[0]->m_eOrderStatus);
    EXPECT_EQ(orders[0].orderSysId, details[0]->m_strOrderSysID);
    EXPECT_DOUBLE_EQ(100000, data->getAccountDetail()->m_dAvailable);
}

}  // namespace
}  // namespace kdservice
