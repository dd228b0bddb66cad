// Saving tasks and orders to the store and restoring them: record keys, what each save writes,
// the restore's rules and the save timer (driven by a test clock on the test's own loop).
#include "TaskCenterFixture.h"
#include "TempFolder.h"

#include "taskcenter/TaskRecordKeys.h"

#include "persist/PersistService.h"
#include "recbag/RecordKey.h"
#include "utils/Clock.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <regex>

namespace kdservice {
namespace {

const std::string DAY = "20250102";
const std::string STORE = "ZuTradeData";
constexpr int GROUP = 3;
constexpr int ORDER_TYPE_ALGORITHMIC = 1;

// Counts the save runs, which the save timer starts through the virtual saveAll.
class CountingTaskCenter : public InspectableTaskCenter {
public:
    using InspectableTaskCenter::InspectableTaskCenter;
    using TaskCenter::genTaskIdMap;
    void saveAll() override {
        ++saveRuns;
        TaskCenter::saveAll();
    }
    std::atomic<int> saveRuns{0};
};

class TaskPersistence : public TaskCenterFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TaskCenterFixture::SetUp());
        m_store = std::make_unique<persist::CPersistService>(persist::PersistSettings{m_folder.path("persist.db"), 2000, 100});
        m_centre = freshCentre();
    }
    void TearDown() override {
        TaskCenterFixture::TearDown();
        m_saver.reset();
    }

    // A new centre over the same store, in the locator, knowing today; the earlier one is cleared.
    boost::shared_ptr<CountingTaskCenter> freshCentre() {
        if (m_centre) clearCentre();
        m_saver = boost::make_shared<CountingTaskCenter>(m_strand, m_store.get());
        m_saver->setMaxTradingDay(DAY);
        TraderCenter::instance()->setTaskCenter(m_saver);
        return m_saver;
    }

    static boost::shared_ptr<CTaskDetail> detailOf(int taskId, int status, int orderType = 0,
                                                   const std::string& day = DAY, int kind = 0) {
        auto detail = boost::make_shared<CTaskDetail>();
        detail->m_nTaskId = taskId;
        detail->m_nGroupId = GROUP;
        detail->m_eStatus = ETaskStatus(status);
        detail->m_params = paramsOf("sample_account").m_params;
        detail->m_mapParamInfo["param"] = "text";
        auto tag = tagOf(GROUP, orderType, taskId);
        tag->m_strTradingDay = day;
        tag->m_nTagKind = kind;
        detail->m_pOrderTag = tag;
        return detail;
    }
    static boost::shared_ptr<COrderInfo> orderOf(int taskId, int requestId, const std::string& day = DAY) {
        auto order = sampleBuy(100);
        order->m_zuTag = boost::make_shared<CZuOrderTag>();
        order->m_zuTag->m_strSessionTag = "S";
        order->m_zuTag->m_nRequestId = requestId;
        order->m_zuTag->m_nGroupId = GROUP;
        order->m_zuTag->m_nTaskId = taskId;
        order->m_zuTag->m_strTradingDay = day;
        return order;
    }
    // Queues the task and its orders (added to the detail too) as the task framework does.
    boost::shared_ptr<TaskImp> queue(const boost::shared_ptr<CTaskDetail>& detail,
                                     const std::vector<boost::shared_ptr<COrderInfo>>& orders) {
        const auto task = boost::make_shared<TaskImp>(m_tasks, detail);
        for (const auto& order : orders) detail->m_vOrders.push_back(order);
        m_centre->saveTask(task);
        for (const auto& order : orders) m_centre->saveTaskOrder(task, order);
        return task;
    }
    // Rebuilds the details with the host's records, as the host's second entry does.
    void restore(const std::vector<boost::shared_ptr<CTaskDetail>>& details,
                 const std::vector<boost::shared_ptr<IData>>& datas = {}) {
        m_centre->load(details, datas);
    }
    std::map<std::string, bson::BSONObj> stored() {
        std::map<std::string, bson::BSONObj> records;
        EXPECT_TRUE(m_store->readAllData(STORE, ".*", records));
        return records;
    }
    void saveAndCommit() {
        m_centre->saveAll();
        ASSERT_TRUE(m_store->flush());
    }
    std::string taskKey(int taskId) const { return taskRecordKey(DAY + KEY_SPLITTER + "tasks", taskId); }
    std::string orderKey(int taskId, int requestId) const {
        return orderRecordKey(DAY + KEY_SPLITTER + "ordersinfo_only", sampleAccount()->getKey(), taskId,
                              orderOf(taskId, requestId)->m_zuTag);
    }
    // Runs what is ready on the test's loop, then the loop for a while of real time, in which a
    // timer due on the test clock (which moves only when told to) may fire.
    void pump() {
        m_loop.restart();
        m_loop.poll();
        m_loop.run_for(std::chrono::milliseconds(30));
    }
    // Runs the test's loop until the save timer has started that many saves; false after 10 s of
    // real time. A fixed while of real time is not enough on a loaded machine.
    bool pumpUntilSaves(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_saver->saveRuns.load() < count && std::chrono::steady_clock::now() < deadline) {
            m_loop.restart();
            m_loop.run_one_for(std::chrono::milliseconds(10));
        }
        return m_saver->saveRuns.load() >= count;
    }

    TempFolder m_folder;
    std::unique_ptr<persist::CPersistService> m_store;
    boost::shared_ptr<CountingTaskCenter> m_saver;  // m_centre, with its save count
};

TEST(TaskRecordKeys, KeysHoldDayAccountTaskSessionAndRequest) {
    const std::string account = sampleAccount()->getKey();
    const std::string ordersTag = "D" + KEY_SPLITTER + "ordersinfo_only";
    auto tag = boost::make_shared<CZuOrderTag>();
    tag->m_strSessionTag = "S";
    tag->m_nRequestId = 305;
    EXPECT_EQ("D____ordersinfo_only____" + account + "12____S____305", orderRecordKey(ordersTag, account, 12, tag));
    EXPECT_EQ("D____ordersinfo_only____" + account + "12________", orderRecordKey(ordersTag, account, 12, nullptr));
    EXPECT_EQ("D____tasks____12", taskRecordKey("D" + KEY_SPLITTER + "tasks", 12));
}

TEST(TaskRecordKeys, TheTaskIdIsTheEighthPartOfAnOrderKey) {
    const std::string account = sampleAccount()->getKey();
    struct Case {
        std::string key;
        bool found;
        int taskId;
    };
    const Case cases[] = {
        {orderRecordKey("D____ordersinfo_only", account, 12, nullptr), true, 12},
        {"a____b____c____d____e____f____g____77x____S____1", true, 77},
        {"a____b____c____d____e____f____g____x7____S____1", true, 0},
        {"a____b____c____d____e____f____g____99999999999____S", true, INT_MAX},
        {"a____b____c____d____e____f____g", false, 0},
    };
    for (const auto& c : cases) {
        int taskId = -1;
        EXPECT_EQ(c.found, taskIdOfOrderKey(c.key, taskId)) << c.key;
        if (c.found) {
            EXPECT_EQ(c.taskId, taskId) << c.key;
        }
    }
}

// The day and separator are literal text: keys of another "day" that a bare pattern would take
// do not match.
TEST(TaskRecordKeys, PatternsMatchOnlyKeysUnderTheirLiteralPrefix) {
    struct Case {
        std::string prefix;
        std::string key;
        bool matches;
    };
    const Case cases[] = {
        {"20250102____tasks", "20250102____tasks____12", true},
        {"20250102____tasks", "20250103____tasks____12", false},
        {"20250102____tasks", "20250102____tasks_____12", true},
        {"2025.01.02", "2025x01x02____12", false},
        {"2025.01.02", "2025.01.02____12", true},
        {"day+(1)", "day+(1)____x", true},
        {"day+(1)", "dayy1____x", false},
        {"[day]", "d____x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, std::regex_match(c.key, std::regex(recordsUnderPattern(c.prefix)))) << c.prefix << " " << c.key;
}

// Running tasks and algorithmic ones are written without their orders; a finished ordinary task
// is one record with its orders inside. Every queued order is a record of its own.
TEST_F(TaskPersistence, EachTaskIsWrittenWholeOrSplitByItsStatusAndType) {
    struct Case {
        int status;
        int orderType;
        bool split;
    };
    const Case cases[] = {
        {TASK_STATUS_RUNNING, 0, true},
        {6, 0, true},
        {TASK_STATUS_COMPLETED, 0, false},
        {TASK_STATUS_DROPPED, 0, false},
        {TASK_STATUS_COMPLETED, ORDER_TYPE_ALGORITHMIC, true},
        {TASK_STATUS_RUNNING, ORDER_TYPE_ALGORITHMIC, true},
        // The other sliced types keep their orders apart too, which a restore hands their driver.
        {TASK_STATUS_COMPLETED, ORDER_TYPE_RANDOM, true},
        {TASK_STATUS_COMPLETED, ORDER_TYPE_TWAP, true},
    };
    int taskId = 20;
    for (const auto& c : cases) {
        ++taskId;
        queue(detailOf(taskId, c.status, c.orderType), {orderOf(taskId, 305), orderOf(taskId, 306)});
        saveAndCommit();
        const auto records = stored();
        const auto task = records.find(taskKey(taskId));
        ASSERT_NE(records.end(), task) << taskId;
        CTaskDetail written;
        written.bsonValueFromObj(task->second);
        EXPECT_EQ(c.split ? 0u : 2u, written.m_vOrders.size()) << "status " << c.status << " type " << c.orderType;
        EXPECT_EQ(c.split ? 0u : 1u, written.m_mapParamInfo.size());
        EXPECT_EQ(1u, records.count(orderKey(taskId, 305)));
        EXPECT_EQ(1u, records.count(orderKey(taskId, 306)));
    }
}

TEST_F(TaskPersistence, WhatWasQueuedOnAnEarlierDayIsNotWritten) {
    queue(detailOf(5, TASK_STATUS_RUNNING, 0, "20250101"), {});
    const auto today = queue(detailOf(6, TASK_STATUS_RUNNING), {});
    m_centre->saveTaskOrder(today, orderOf(6, 1, "20250101"));
    m_centre->saveTaskOrder(today, orderOf(6, 2));
    saveAndCommit();
    const auto records = stored();
    EXPECT_EQ(0u, records.count(taskKey(5)));
    EXPECT_EQ(1u, records.count(taskKey(6)));
    EXPECT_EQ(0u, records.count(orderKey(6, 1)));
    EXPECT_EQ(1u, records.count(orderKey(6, 2)));
}

// A later state of an order replaces the earlier one, and each save writes what it took once.
TEST_F(TaskPersistence, TheLastQueuedStateOfAnOrderIsStored) {
    const auto order = orderOf(7, 1);
    const auto task = queue(detailOf(7, TASK_STATUS_RUNNING), {order});
    saveAndCommit();
    order->m_nDealtVolume = 60;
    m_centre->saveTaskOrder(task, order);
    saveAndCommit();
    COrderInfo written;
    written.bsonValueFromObj(stored().at(orderKey(7, 1)));
    EXPECT_EQ(60, written.m_nDealtVolume);
    std::lock_guard<std::recursive_mutex> lock(m_centre->m_pendingOrderMutex);
    EXPECT_TRUE(m_centre->m_pendingOrders.empty());
}

// The host's save and the timer's may start at once. A save that meets another one running waits
// for it, so when it returns everything queued before it is written, also what the other one took
// from the queue; here the first save waits for the task's record lock, which the test holds.
TEST_F(TaskPersistence, ASaveThatMeetsAnotherOneRunningReturnsAfterIt) {
    const auto detail = detailOf(8, TASK_STATUS_RUNNING);
    queue(detail, {});  // no order: the second save would take it and wait at the same lock
    std::future<void> first;
    std::future<void> second;
    {
        IData::Lock held(*detail);
        first = std::async(std::launch::async, [this] { m_centre->saveAll(); });
        ASSERT_TRUE(waitFor([this] {
            std::lock_guard<std::recursive_mutex> lock(m_centre->m_pendingTaskMutex);
            return m_centre->m_pendingTasks.empty();
        })) << "the first save took the queue";
        second = std::async(std::launch::async, [this] { m_centre->saveAll(); });
        EXPECT_EQ(std::future_status::timeout, second.wait_for(std::chrono::milliseconds(200)))
            << "the second save returned while the first still held the task queued before it";
    }
    first.get();
    second.get();
    ASSERT_TRUE(m_store->flush());
    EXPECT_EQ(1u, stored().count(taskKey(8)));
}

TEST_F(TaskPersistence, ARestoreWithoutTradingDayRestoresNothingAndArmsNoTimer) {
    utils::ScopedTestClock clock(1735776000000);
    m_centre = m_saver = boost::make_shared<CountingTaskCenter>(m_strand, m_store.get());
    TraderCenter::instance()->setDataCenter(nullptr);  // nobody to ask for the day
    utils::ScopedLogCapture log;
    m_centre->load({}, "");
    TraderCenter::instance()->setDataCenter(m_dataCenter);
    EXPECT_EQ(1u, log.matching("tasks load error, trading day is empty").size());
    pump();
    clock.clock().advance(3000);
    pump();
    EXPECT_EQ(0, m_saver->saveRuns.load());
}

TEST_F(TaskPersistence, ARestoreRebuildsTheDaysTasksWithTheirOrders) {
    queue(detailOf(12, TASK_STATUS_RUNNING), {orderOf(12, 305), orderOf(12, 306)});
    queue(detailOf(13, TASK_STATUS_COMPLETED, ORDER_TYPE_ALGORITHMIC), {orderOf(13, 1)});
    queue(detailOf(14, TASK_STATUS_COMPLETED), {orderOf(14, 1)});
    saveAndCommit();
    // Another day's records stay where they are.
    m_store->asyncWriteData(STORE, taskRecordKey("20250101____tasks", 99), detailOf(99, 3, 0, "20250101")->toBson(), false);

    freshCentre();
    utils::ScopedLogCapture log;
    m_centre->load({}, DAY);
    EXPECT_EQ(1u, log.matching(DAY + " 3 tasks loaded").size());
    EXPECT_EQ(1u, log.matching(DAY + " 4 orders loaded, 0 errors").size());
    ASSERT_EQ(3u, m_centre->getTasks().size());
    const auto orderCount = [&](int taskId) {
        const auto task = m_centre->getTaskById(GROUP, taskId);
        return task ? task->getTaskDetail()->m_vOrders.size() : size_t(99);
    };
    EXPECT_EQ(2u, orderCount(12));
    EXPECT_EQ(1u, orderCount(13)) << "an algorithmic task's orders come back from their records";
    EXPECT_EQ(1u, orderCount(14)) << "a finished task's orders come from its record, not again from theirs";
    EXPECT_FALSE(m_centre->getTaskById(GROUP, 99));
    EXPECT_EQ(15, m_centre->getAlgoTaskId());
    EXPECT_EQ(3u, m_centre->getTaskByAccount(sampleAccount()->getKey()).size());
}

// Login mode 4 leaves finished tasks out unless their tag's kind is 4; their ids still count.
TEST_F(TaskPersistence, LoginMode4SkipsFinishedTasksButCountsTheirIds) {
    m_centre->setLoginMode(4, "");
    restore({detailOf(5, TASK_STATUS_RUNNING), detailOf(40, TASK_STATUS_COMPLETED),
             detailOf(30, TASK_STATUS_STOPPED, 0, DAY, 4), detailOf(20, TASK_STATUS_DROPPED, 0, "20250101")});
    EXPECT_TRUE(m_centre->getTaskById(GROUP, 5));
    EXPECT_FALSE(m_centre->getTaskById(GROUP, 40));
    EXPECT_TRUE(m_centre->getTaskById(GROUP, 30));
    EXPECT_FALSE(m_centre->getTaskById(GROUP, 20)) << "another day's task";
    EXPECT_EQ(41, m_centre->getAlgoTaskId());
}

TEST_F(TaskPersistence, ATaskStoppedByAnErrorIsNotAnnouncedAgain) {
    const auto stopped = detailOf(8, TASK_STATUS_EXCEPTION_STOPPED);
    const auto running = detailOf(9, TASK_STATUS_RUNNING);
    restore({stopped, running});
    EXPECT_FALSE(m_centre->shouldPromptErrorTask(stopped->getHashKey(0)));
    EXPECT_TRUE(m_centre->shouldPromptErrorTask(running->getHashKey(0)));
}

// The host's record of a stored order is not attached twice; one the store lacks is attached and
// queued, one of another task is not.
TEST_F(TaskPersistence, TheHostsOrderRecordsFillWhatTheStoreLacks) {
    queue(detailOf(12, TASK_STATUS_RUNNING), {orderOf(12, 1)});
    saveAndCommit();
    freshCentre();
    restore({detailOf(12, TASK_STATUS_RUNNING)}, {orderOf(12, 1), orderOf(12, 2), orderOf(13, 3), sampleAccount()});
    const auto task = m_centre->getTaskById(GROUP, 12);
    ASSERT_TRUE(task);
    ASSERT_EQ(2u, task->getTaskDetail()->m_vOrders.size());
    EXPECT_EQ(1, task->getTaskDetail()->m_vOrders[0]->m_zuTag->m_nRequestId);
    EXPECT_EQ(2, task->getTaskDetail()->m_vOrders[1]->m_zuTag->m_nRequestId);
    std::lock_guard<std::recursive_mutex> lock(m_centre->m_pendingOrderMutex);
    ASSERT_EQ(1u, m_centre->m_pendingOrders.size());
    EXPECT_EQ(1u, m_centre->m_pendingOrders.begin()->second.size());
}

TEST_F(TaskPersistence, AStoredValueThatDoesNotDecodeIsSkippedWithOneWarning) {
    queue(detailOf(12, TASK_STATUS_RUNNING), {orderOf(12, 1)});
    saveAndCommit();
    // A task key holding an order, an order key holding a task.
    m_store->asyncWriteData(STORE, taskKey(13), orderOf(13, 1)->toBson(), false);
    m_store->asyncWriteData(STORE, orderKey(12, 2), detailOf(12, 3)->toBson(), false);
    freshCentre();
    utils::ScopedLogCapture log;
    m_centre->load({}, DAY);
    EXPECT_EQ(1u, log.matching(taskKey(13)).size());
    EXPECT_EQ(1u, log.matching(orderKey(12, 2) + " does not decode").size());
    const auto task = m_centre->getTaskById(GROUP, 12);
    ASSERT_TRUE(task);
    EXPECT_EQ(1u, task->getTaskDetail()->m_vOrders.size());
    EXPECT_FALSE(m_centre->getTaskById(GROUP, 13));
}

TEST_F(TaskPersistence, ATaskWithoutAccountIsFoundByIdOnly) {
    auto detail = detailOf(12, TASK_STATUS_RUNNING);
    detail->m_params.front()->m_accountInfo.reset();
    utils::ScopedLogCapture log;
    restore({detail});
    EXPECT_EQ(1u, log.matching("restored without an account").size());
    EXPECT_TRUE(m_centre->getTaskById(GROUP, 12));
    EXPECT_TRUE(m_centre->getTaskByAccount(sampleAccount()->getKey()).empty());
}

// The tasks a restore drops pause and save themselves afterwards: they stay out of the registry.
TEST_F(TaskPersistence, TasksDroppedByARestoreDoNotComeBack) {
    const auto old = create(GROUP, 0, 12);
    ASSERT_TRUE(old);
    operate(old, TASK_OP_RUN, TASK_STATUS_RUNNING);
    restore({detailOf(12, TASK_STATUS_RUNNING)});
    settle();
    settle();
    const auto current = m_centre->getTaskById(GROUP, 12);
    ASSERT_TRUE(current);
    EXPECT_NE(old, current);
    EXPECT_EQ(TASK_STATUS_PAUSED, old->status()) << "the old task paused";
    EXPECT_EQ(1u, m_centre->getTasks().size());
}

TEST_F(TaskPersistence, TwoRestoresLeaveOneSaveEveryThreeSeconds) {
    utils::ScopedTestClock clock(1735776000000);
    restore({detailOf(12, TASK_STATUS_RUNNING)});
    restore({detailOf(12, TASK_STATUS_RUNNING)});
    pump();
    clock.clock().advance(2999);
    pump();
    EXPECT_EQ(0, m_saver->saveRuns.load());
    clock.clock().advance(1);
    ASSERT_TRUE(pumpUntilSaves(1));
    pump();  // a second timer chain would save now too
    EXPECT_EQ(1, m_saver->saveRuns.load());
    clock.clock().advance(3000);
    ASSERT_TRUE(pumpUntilSaves(2));
    pump();
    EXPECT_EQ(2, m_saver->saveRuns.load());
    EXPECT_EQ(1u, stored().count(taskKey(12))) << "the timer's save wrote the restored task";
}

}  // namespace
}  // namespace kdservice
