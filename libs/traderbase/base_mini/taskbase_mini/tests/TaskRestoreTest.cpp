#include "TaskFixture.h"

#include "commontradefunc/CommonTradeFunc.h"
#include "corerecs/TradePushes.h"
#include "recordhub/DataCenter.h"

#include "utils/LogCapture.h"

#include <climits>

namespace kdservice {
namespace {

// A stored order of the sample account with its number, volume and dealt volume.
boost::shared_ptr<COrderInfo> storedOrder(const std::string& number, int volume, int dealt, double completeTime = 0) {
    auto order = sampleBuy(volume);
    order->m_zuTag = boost::make_shared<CZuOrderTag>();
    order->m_zuTag->m_strOrderNumber = number;
    order->m_orderTag = boost::make_shared<COrderTag>();
    order->m_nDealtVolume = dealt;
    order->m_dCompleteTime = completeTime;
    return order;
}

// The host's current record of the order with that number.
boost::shared_ptr<COrderDetailV2> currentRecord(int64_t number, int status, int traded, const std::string& sysId) {
    auto record = boost::make_shared<COrderDetailV2>();
    record->m_taskTag = boost::make_shared<CTaskTag>();
    record->m_taskTag->m_nOrderNumber = number;
    record->m_eOrderStatus = EEntrustStatus(status);
    record->m_nMarketType = 0;
    record->m_strCode = "600000";
    record->m_nVolumeTotalOriginal = 100;
    record->m_nVolumeTraded = traded;
    record->m_strOrderSysID = sysId;
    return record;
}

class TaskRestore : public TaskFixture {
protected:
    // A task restored with the stored orders and one parameter of the volume, its logic attached.
    boost::shared_ptr<TaskImp> restored(int status, bool autoRun, std::vector<boost::shared_ptr<COrderInfo>> orders,
                                        int64_t volume = 100) {
        auto param = orderParam("SH", "600000", volume);
        param->m_bAutoRun = autoRun;
        auto task = makeTask(status, 0, 0, {param});
        task->getTaskDetail()->m_vOrders = std::move(orders);
        m_logic = attachLogic(task);
        return task;
    }
    boost::shared_ptr<CAccountData> sampleData() {
        return DataCenter::instance()->checkAccount(sampleAccount()->getHashKey(0));
    }
    boost::shared_ptr<RecordingLogic> m_logic;
};

// The status after load by status, tag id and auto-run, and whether the logic was run.
TEST_F(TaskRestore, LoadSettlesTheStatus) {
    const struct {
        int status;
        bool idFromTag;
        bool autoRun;
        int expected;
        int runs;
    } cases[] = {
        {TASK_STATUS_RUNNING, false, false, TASK_STATUS_PAUSED, 0},
        {TASK_STATUS_RUNNING, true, false, TASK_STATUS_RUNNING, 0},
        {TASK_STATUS_RUNNING, false, true, TASK_STATUS_RUNNING, 0},
        {TASK_STATUS_PAUSED, false, true, TASK_STATUS_RUNNING, 1},
        {TASK_STATUS_PAUSED, false, false, TASK_STATUS_PAUSED, 0},
        {TASK_STATUS_STOPPED, false, true, TASK_STATUS_STOPPED, 0},
    };
    for (const auto& c : cases) {
        const auto task = restored(c.status, c.autoRun, {storedOrder("101", 100, 0)});
        task->getTaskDetail()->m_bTaskIdFromTag = c.idFromTag;
        const size_t reported = reports().size();
        onStrand([&] { task->load(); });
        EXPECT_EQ(c.expected, task->status()) << c.status << c.idFromTag << c.autoRun;
        EXPECT_EQ(c.runs, m_logic->runs) << c.status << c.idFromTag << c.autoRun;
        EXPECT_EQ(reported + 1, reports().size());
        ASSERT_EQ(1u, task->getOrders().size());
    }
}

// A task whose dealt volume covers its orders and parameters and that was never stopped comes back
// complete and is saved; a stopped one, or one not dealt, keeps its status.
TEST_F(TaskRestore, LoadCompletesATaskThatWasDealtWhileDown) {
    const struct {
        bool autoRun;
        int dealt;
        int cancelTime;
        int expected;
        std::string line;
    } cases[] = {
        {true, 100, INT_MAX, TASK_STATUS_COMPLETED, "task load update complete, 3->7"},
        {false, 100, INT_MAX, TASK_STATUS_COMPLETED, "task load update complete, 4->7"},
        {true, 100, 1000, TASK_STATUS_RUNNING, ""},
        {true, 0, INT_MAX, TASK_STATUS_RUNNING, ""},
    };
    for (const auto& c : cases) {
        const auto task = restored(TASK_STATUS_RUNNING, c.autoRun, {storedOrder("101", 100, c.dealt)});
        task->getTaskDetail()->m_cancelTime = c.cancelTime;
        utils::ScopedLogCapture log;
        const size_t saved = m_taskCenter->savedTasks().size();
        onStrand([&] { task->load(); });
        EXPECT_EQ(c.expected, task->status()) << c.autoRun << c.dealt << c.cancelTime;
        EXPECT_EQ(c.dealt, task->getTaskDetail()->m_nBusinessNum);
        const auto lines = log.matching("task load update complete");
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(saved, m_taskCenter->savedTasks().size());
        } else {
            ASSERT_EQ(1u, lines.size());
            EXPECT_NE(std::string::npos, lines[0].text.find("[kdservice::TaskImp::load]"));
            EXPECT_NE(std::string::npos, lines[0].text.find(c.line)) << lines[0].text;
            EXPECT_EQ(saved + 1, m_taskCenter->savedTasks().size());
            EXPECT_NE(0, task->getTaskDetail()->m_endTime);
        }
    }
}

// Stored orders without a tag stay out of the book; a number already taken keeps its first order.
TEST_F(TaskRestore, LoadFilesTaggedOrdersOncePerNumber) {
    auto untagged = storedOrder("102", 100, 0);
    untagged->m_zuTag.reset();
    const auto first = storedOrder("101", 100, 30);
    const auto task = restored(TASK_STATUS_RUNNING, true, {first, nullptr, untagged, storedOrder("101", 100, 60)}, 300);
    onStrand([&] { task->load(); });
    const auto orders = task->getOrders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(first, orders[0]);
    EXPECT_EQ(60, task->getTaskDetail()->m_nBusinessNum) << "the dealt volume of the number, as stored last";
}

// After the account is initialised each restored order catches up with the host's record of it:
// its exchange id, its dealt volume (never lower) and, when the record is final, its finish time.
TEST_F(TaskRestore, AccountInitedBringsOrdersUpToDate) {
    const auto filled = storedOrder("101", 100, 40);
    const auto working = storedOrder("102", 100, 80);
    const auto unknown = storedOrder("103", 100, 10);
    const auto task = restored(TASK_STATUS_RUNNING, true, {filled, working, unknown}, 300);
    onStrand([&] { task->load(); });
    const auto data = sampleData();
    ASSERT_TRUE(data);
    data->putData(currentRecord(101, ENTRUST_STATUS_SUCCEEDED, 100, "S1"));
    data->putData(currentRecord(102, ENTRUST_STATUS_55, 50, "S2"));
    data->putData(currentRecord(104, ENTRUST_STATUS_55, 50, "S4"));
    const size_t reported = reports().size();
    onStrand([&] { task->onAccountInited(sampleAccount()); });
    EXPECT_EQ(100, filled->m_nDealtVolume);
    EXPECT_EQ("S1", filled->m_orderTag->m_strOrderSysID);
    EXPECT_NE(0, filled->m_dCompleteTime);
    EXPECT_EQ(80, working->m_nDealtVolume) << "never lowered";
    EXPECT_EQ("S2", working->m_orderTag->m_strOrderSysID);
    EXPECT_DOUBLE_EQ(0, working->m_dCompleteTime);
    EXPECT_EQ(10, unknown->m_nDealtVolume);
    EXPECT_TRUE(unknown->m_orderTag->m_strOrderSysID.empty());
    ASSERT_EQ(reported + 1, reports().size());
    EXPECT_EQ(190, reports().back()->m_nBusinessNum);
}

// A restored order of a special kind counts as wholly dealt unless its record is junk, in which case
// it keeps the larger of its own and the record's traded volume and is not finished by kind.
TEST_F(TaskRestore, SpecialKindOrdersResumeWholeUnlessJunk) {
    const ScopedSpecialKind special;
    const struct {
        int status;
        int dealt;
        bool stamped;
    } cases[] = {{ENTRUST_STATUS_55, 100, true}, {ENTRUST_STATUS_255, 60, false}, {ENTRUST_STATUS_JUNK, 60, true}};
    for (const auto& c : cases) {
        const auto order = storedOrder("101", 100, 60);
        const auto task = restored(TASK_STATUS_RUNNING, true, {order});
        onStrand([&] { task->load(); });
        sampleData()->putData(currentRecord(101, c.status, 20, "S1"));
        onStrand([&] { task->onAccountInited(sampleAccount()); });
        EXPECT_EQ(c.dealt, order->m_nDealtVolume) << c.status;
        EXPECT_EQ(c.stamped, order->m_dCompleteTime != 0) << c.status << " (57 is a final record)";
    }
}

// Without account data nothing changes and nothing is reported.
TEST_F(TaskRestore, AccountInitedWithoutAccountDataLeavesTheTask) {
    const auto order = storedOrder("101", 100, 40);
    const auto task = restored(TASK_STATUS_RUNNING, true, {order});
    onStrand([&] { task->load(); });
    const size_t reported = reports().size();
    onStrand([&] { task->onAccountInited(sampleAccount("nobody")); });
    EXPECT_EQ(40, order->m_nDealtVolume);
    EXPECT_EQ(reported, reports().size());
}

// A stopped task whose stored orders were all final completes at once, without reading the account.
TEST_F(TaskRestore, AccountInitedCompletesAFinishedTask) {
    const auto order = storedOrder("101", 100, 40, 1000);
    const auto task = restored(TASK_STATUS_STOPPED, true, {order});
    onStrand([&] { task->load(); });
    ASSERT_TRUE(task->isCompleted()) << "a final stored order counts as finished";
    sampleData()->putData(currentRecord(101, ENTRUST_STATUS_SUCCEEDED, 100, "S1"));
    onStrand([&] { task->onAccountInited(sampleAccount()); });
    EXPECT_EQ(40, order->m_nDealtVolume);
    EXPECT_FALSE(task->getTaskLogic()) << "complete() released the logic";
}

// A restored order that the host's records of its account do not hold (a slice the counter refused
// or lost before the restart) is not live: it becomes final with its dealt volume, counts neither as
// ordered beyond that nor as sent, and is saved, so that the task orders its volume again. Orders
// the host holds catch up with it, and those of another account wait for that account.
TEST_F(TaskRestore, AccountInitedEndsTheRestoredOrdersTheHostDoesNotHold) {
    const auto working = storedOrder("101", 100, 20);
    const auto lost = storedOrder("102", 100, 0);
    const auto elsewhere = storedOrder("103", 100, 0);
    elsewhere->m_accountInfo = sampleAccount("other_account");
    const auto task = restored(TASK_STATUS_RUNNING, true, {working, lost, elsewhere}, 300);
    onStrand([&] { task->load(); });
    const auto ordersOf = [&] {
        OrderMap orders;  // the stored orders share a hash key: keyed by their place
        for (const auto& order : task->getOrders()) orders[orders.size()] = order;
        return orders;
    };
    EXPECT_EQ(300, CCommonTradeFunc::getOrderedVolume(ordersOf())) << "before: every stored order counts whole";
    sampleData()->putData(currentRecord(101, ENTRUST_STATUS_55, 50, "S1"));
    const size_t saved = m_taskCenter->savedOrders().size();
    utils::ScopedLogCapture log;
    onStrand([&] { task->onAccountInited(sampleAccount()); });

    EXPECT_EQ(50, working->m_nDealtVolume);
    EXPECT_DOUBLE_EQ(0, working->m_dCompleteTime);
    EXPECT_EQ(CCommonTradeFunc::ERROR_ORDER_NOT_AT_HOST, lost->m_nErrorId);
    EXPECT_EQ("柜台无此委托", lost->m_strErrorMsg);
    EXPECT_NE(0, lost->m_dCompleteTime);
    EXPECT_EQ(0, lost->m_nDealtVolume);
    EXPECT_DOUBLE_EQ(0, elsewhere->m_dCompleteTime) << "its account's records were not read";
    EXPECT_EQ(0, elsewhere->m_nErrorId);
    EXPECT_EQ(200, CCommonTradeFunc::getOrderedVolume(ordersOf())) << "the working and the other account's";
    EXPECT_EQ(2, CCommonTradeFunc::getOrderCount(ordersOf())) << "the lost order was never sent";
    const auto orders = m_taskCenter->savedOrders();
    ASSERT_EQ(saved + 1, orders.size());
    EXPECT_EQ(lost, orders.back().second);
    EXPECT_EQ(1u, log.matching("restored order not at the host, final").size());

    // The restored orders are reconciled once: a later initialisation leaves the lost order as it is.
    onStrand([&] { task->onAccountInited(sampleAccount()); });
    EXPECT_EQ(saved + 1, m_taskCenter->savedOrders().size());
}

}  // namespace
}  // namespace kdservice
