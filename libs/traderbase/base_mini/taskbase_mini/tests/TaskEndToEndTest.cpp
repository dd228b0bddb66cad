#include "TaskAtTheCounter.h"

#include "commontradefunc/CommonTradeFunc.h"

#include "net/RPCEngine.h"
#include "corerecs/TradePushes.h"
#include "recordhub/DataCenter.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <future>
#include <random>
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

TEST_F(TaskAtTheCounter, ABuyFillsPartlyThenWhollyAndTheTaskCompletes) {
    const auto task = runningTask();
    std::vector<int> dealt;  // the order's dealt volume at each publication, on the strand
    task->subscribe(539, [&dealt](boost::shared_ptr<IData> record) {
        dealt.push_back(dealtOf(boost::dynamic_pointer_cast<COrderInfo>(record)));
    });
    const auto order = sampleBuy(100000, 10.37, OPT_BUY, "rich_account");
    onEngine([&] { task->order_async(order, TaskImp::OrderCallback()); });
    m_primitive->waitUntilReplied();
    onEngine([] {});
    nextQuote();
    EXPECT_EQ(71700, dealtOf(order));
    nextQuote();
    ASSERT_TRUE(waitFor([this] { return reports().back()->m_eStatus == TASK_STATUS_COMPLETED; }));
    onEngine([] {});

    EXPECT_EQ(100000, dealtOf(order));
    EXPECT_EQ((std::vector<int>{0, 71700, 71700, 100000, 100000}), dealt) << "accepted, deal, state, deal, state";
    const auto last = reports().back();
    EXPECT_EQ("任务完成", last->m_strMsg);
    EXPECT_EQ(100000, last->m_nBusinessNum);
    std::vector<int> statuses;
    for (const auto& report : reports()) statuses.push_back(report->m_eStatus);
    EXPECT_EQ(TASK_STATUS_RUNNING, statuses.front());
    EXPECT_FALSE(task->getTaskLogic()) << "the completed task released its logic";
    const auto orders = m_counter->orders("rich_account");
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(host::OrderState::Filled, orders[0].state);
}

TEST_F(TaskAtTheCounter, ARestoredTaskCatchesUpWithWhatTheCounterFilledWhileItWasDown) {
    auto task = runningTask();
    const auto order = sampleBuy(100000, 10.37, OPT_BUY, "rich_account");
    onEngine([&] { task->order_async(order, TaskImp::OrderCallback()); });
    m_primitive->waitUntilReplied();
    onEngine([] {});
    nextQuote();
    ASSERT_EQ(71700, dealtOf(order));

    // What the task centre saved: the detail, and each order of it as saved last.
    boost::shared_ptr<CTaskDetail> saved;
    std::vector<boost::shared_ptr<COrderInfo>> savedOrders;
    onEngine([&] {
        saved = boost::dynamic_pointer_cast<CTaskDetail>(task->getTaskDetail()->copy());
        for (const auto& entry : m_taskCenter->savedOrders())
            if (entry.first == task) savedOrders.push_back(entry.second);
    });
    ASSERT_FALSE(savedOrders.empty());
    const auto storedOrder = boost::dynamic_pointer_cast<COrderInfo>(savedOrders.back()->copy());
    m_taskCenter->unroute();
    onEngine([&] { task.reset(); });

    nextQuote();  // the counter fills the rest while no task listens
    ASSERT_EQ(host::OrderState::Filled, m_counter->orders("rich_account")[0].state);

    saved->m_vOrders = {storedOrder};
    const auto restored = boost::make_shared<TaskImp>(m_strand, saved);
    attachLogic(restored);
    const size_t reported = reports().size();
    onEngine([&] { restored->load(); });
    ASSERT_TRUE(waitFor([&] { return reports().size() >= reported + 1; }));
    onEngine([&] { restored->onAccountInited(sampleAccount("rich_account")); });
    ASSERT_TRUE(waitFor([&] { return reports().size() >= reported + 2; }));
    EXPECT_EQ(TASK_STATUS_RUNNING, reports()[reported]->m_eStatus) << "auto-run: load keeps it running";
    EXPECT_EQ(71700, reports()[reported]->m_nBusinessNum);
    EXPECT_EQ(100000, reports().back()->m_nBusinessNum);
    EXPECT_EQ(100000, dealtOf(storedOrder));
    IData::Lock lock(*storedOrder);
    EXPECT_NE(0, storedOrder->m_dCompleteTime);
    EXPECT_EQ(m_counter->orders("rich_account")[0].orderSysId, storedOrder->m_orderTag->m_strOrderSysID);
}

// The orders placed whole and at the last price reach the counter from a running task and are
// accepted there; a paused task refuses them at once.
TEST_F(TaskAtTheCounter, WholeAndLastPriceOrdersAreAcceptedAtTheCounter) {
    const auto param = upperLimitBuy(50000);
    const auto task = runningTask(param);
    nextQuote();
    OrderMap orders;
    int ordinary = -1;
    int interval = -1;
    boost::shared_ptr<COrderInfo> placed;
    onEngine([&] {
        CCommonTradeFunc::ordinaryTrade(param, m_feed->latest(), task, {}, orders, ordinary);
        CCommonTradeFunc::timeIntervalTrade(300, param, orders, m_feed->latest(), task, {}, interval, placed);
    });
    m_primitive->waitUntilReplied();
    onEngine([] {});
    EXPECT_EQ(3, ordinary);
    EXPECT_EQ(3, interval);
    ASSERT_EQ(1u, orders.size());
    const auto atTheCounter = m_counter->orders("rich_account");
    ASSERT_EQ(2u, atTheCounter.size());
    EXPECT_EQ(50000, atTheCounter[0].request.volume);
    EXPECT_EQ(300, atTheCounter[1].request.volume);
    ASSERT_TRUE(placed);
    IData::Lock lock(*placed);
    EXPECT_EQ(0, placed->m_nErrorId) << placed->m_strErrorMsg;
    EXPECT_DOUBLE_EQ(m_feed->latest()->m_dLastPrice, placed->m_dPrice);
    EXPECT_DOUBLE_EQ(m_feed->instrument()->m_dUpStopPrice, orders.begin()->second->m_dPrice);
}

// A buy above the instrument's largest single order, placed whole, goes out as orders of that size
// and the rest; the counter, which refuses any larger order, accepts each of them.
TEST_F(TaskAtTheCounter, AnOrdinaryBuyAboveTheLargestOrderGoesOutInOrdersTheCounterAccepts) {
    limitLargestOrder(20000);
    const auto param = upperLimitBuy(50000);
    const auto task = runningTask(param);
    nextQuote();
    OrderMap orders;
    int outcome = -1;
    std::string text;
    onEngine([&] { text = CCommonTradeFunc::ordinaryTrade(param, m_feed->latest(), task, {}, orders, outcome); });
    m_primitive->waitUntilReplied();
    onEngine([] {});

    EXPECT_EQ(3, outcome) << text;
    EXPECT_EQ(3u, orders.size());
    for (const auto& entry : orders) {
        IData::Lock lock(*entry.second);
        EXPECT_EQ(0, entry.second->m_nErrorId) << entry.second->m_strErrorMsg;
    }
    const auto atTheCounter = m_counter->orders("rich_account");
    std::vector<int64_t> volumes;
    for (const auto& order : atTheCounter) volumes.push_back(order.request.volume);
    EXPECT_EQ((std::vector<int64_t>{20000, 20000, 10000}), volumes);
}

TEST_F(TaskAtTheCounter, APausedTaskRefusesAnOrderAtTheLastPriceAtOnce) {
    auto param = orderParam("SH", "600000", 1000);
    param->m_accountInfo = sampleAccount("rich_account");
    param->m_eOperationType = OPT_BUY;
    const auto task = runningTask(param);
    onEngine([&] { task->dispatch(opRecord(TASK_OP_PAUSE, "u")); });
    ASSERT_TRUE(waitFor([this] { return reports().back()->m_eStatus == TASK_STATUS_PAUSED; }));
    nextQuote();
    int outcome = -1;
    boost::shared_ptr<COrderInfo> placed;
    std::string text;
    onEngine([&] {
        text = CCommonTradeFunc::timeIntervalTrade(300, param, {}, m_feed->latest(), task, {}, outcome, placed);
    });
    EXPECT_EQ(2, outcome);
    EXPECT_EQ("任务状态非运行中, 委托失败", text);
    EXPECT_TRUE(m_counter->orders("rich_account").empty());
}

// The task centre's timed driver of a slicing task, as it runs it: a repeating task timer that asks
// for one slice on each tick with the orders placed so far, the current and the previous quote, its
// operation list and a random number it draws. The timer fires `ticksPerQuote` times per snapshot
// until the task completes.
class SlicedAtTheCounter : public TaskAtTheCounter {
protected:
    struct Driver {
        OrderMap orders;
        std::vector<SOperation> operations;
        boost::shared_ptr<CPriceData> previous;
        std::vector<int> outcomes;
        std::mt19937 draws{61};
    };
    // One tick's slice: (driver, quote, task, random number, outcome, placed order).
    using Slicer = std::function<void(Driver&, const boost::shared_ptr<CPriceData>&, const boost::shared_ptr<TaskImp>&,
                                      int, int&, boost::shared_ptr<COrderInfo>&)>;

    // A buy of 600000.SH at the upper limit, so that every slice fills.
    boost::shared_ptr<CCodeOrderParam> slicedBuy(int64_t volume) {
        auto param = upperLimitBuy(volume);
        param->m_eOrderType = EOrderType(1);
        return param;
    }

    // Runs the task's slices to completion and checks what every such task must show: the
    // parent's volume dealt, every order filled, one outcome 3 per order and no refusal. Returns
    // the counter's orders.
    std::vector<host::CounterOrder> sliceToCompletion(const boost::shared_ptr<CCodeOrderParam>& param, Slicer slicer,
                                                      int ticksPerQuote) {
        const auto task = runningTask(param, 1);
        const auto driver = std::make_shared<Driver>();
        const boost::weak_ptr<TaskImp> weakTask = task;
        const auto feed = m_feed;
        nextQuote();
        onEngine([&] {
            task->startTimer(1000, false, [driver, weakTask, feed, slicer] {
                const auto ticking = weakTask.lock();
                if (!ticking) return;
                const auto quote = feed->latest();
                int outcome = -1;
                boost::shared_ptr<COrderInfo> placed;
                const int draw = std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(driver->draws);
                slicer(*driver, quote, ticking, draw, outcome, placed);
                driver->previous = quote;
                if (placed) driver->orders[placed->getHashKey(0)] = placed;
                driver->outcomes.push_back(outcome);
            });
        });
        const auto completed = [this] { return reports().back()->m_eStatus == TASK_STATUS_COMPLETED; };
        for (int quote = 0; quote < 12 && !completed(); ++quote) {
            for (int tick = 0; tick < ticksPerQuote; ++tick) {
                m_waits.fireAll();
                onEngine([] {});
                m_primitive->waitUntilReplied();
                onEngine([] {});
            }
            nextQuote();
        }
        EXPECT_TRUE(waitFor(completed));
        onEngine([] {});

        EXPECT_EQ(param->m_nVolume, reports().back()->m_nBusinessNum);
        const auto orders = m_counter->orders("rich_account");
        int64_t filled = 0;
        for (const auto& order : orders) {
            EXPECT_EQ(host::OrderState::Filled, order.state);
            filled += order.traded;
        }
        EXPECT_EQ(param->m_nVolume, filled);
        std::vector<int> outcomes;
        onEngine([&] { outcomes = driver->outcomes; });
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), 3), static_cast<long>(orders.size()));
        EXPECT_EQ(0, std::count(outcomes.begin(), outcomes.end(), 2)) << "no slice refused";
        EXPECT_FALSE(task->getTaskLogic()) << "the completed task released its logic, and the timer with it";
        return orders;
    }
};

// Slices of 2000 at the upper limit go out tick by tick and fill at the counter on the following
// snapshots until the task has its 10000.
TEST_F(SlicedAtTheCounter, AnAlgorithmicTaskSlicesTickByTickUntilItCompletes) {
    auto param = slicedBuy(10000);
    param->m_eVolumeType = 10;
    param->m_dVolumeRate = 0.2;
    const auto orders = sliceToCompletion(
        param,
        [param](Driver& driver, const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                int, int& outcome, boost::shared_ptr<COrderInfo>& placed) {
            CCommonTradeFunc::algorithmTrade(param, driver.orders, quote, task, {}, outcome, placed, driver.operations,
                                             0, driver.previous);
        },
        1);
    for (const auto& order : orders) EXPECT_EQ(2000, order.request.volume);
}

// Ten planned slices of a 10000 share out what is left, each moved by less than a fifth.
TEST_F(SlicedAtTheCounter, ATimeWeightedTaskPlacesItsPlannedSlicesUntilItCompletes) {
    auto param = slicedBuy(10000);
    param->m_nMaxOrderCount = 10;
    param->m_dVolumeRate = 0.2;
    const auto orders = sliceToCompletion(
        param,
        [param](Driver& driver, const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                int draw, int& outcome, boost::shared_ptr<COrderInfo>& placed) {
            CCommonTradeFunc::twapTrade(param, driver.orders, quote, task, {}, outcome, placed, draw, false);
        },
        4);
    EXPECT_LE(orders.size(), 10u) << "the tenth slice takes the whole rest";
    for (const auto& order : orders) {
        EXPECT_GT(order.request.volume, 0);
        EXPECT_EQ(0, order.request.volume % 100) << "whole units";
    }
}

// Random slices of 100 to 500 (the drawn numbers span the whole int range, negative ones too).
TEST_F(SlicedAtTheCounter, ARandomTaskPlacesSlicesWithinItsBoundsUntilItCompletes) {
    auto param = slicedBuy(3000);
    param->m_nSingleNumMin = 100;
    param->m_nSingleNumMax = 500;
    const auto orders = sliceToCompletion(
        param,
        [param](Driver& driver, const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                int draw, int& outcome, boost::shared_ptr<COrderInfo>& placed) {
            CCommonTradeFunc::randomTrade(param, driver.orders, quote, task, {}, outcome, placed, draw,
                                          driver.operations);
        },
        4);
    for (const auto& order : orders) {
        EXPECT_GE(order.request.volume, 100);
        EXPECT_LE(order.request.volume, 500);
    }
}

}  // namespace
}  // namespace kdservice
