/*
 * Follows what the data centre pushes through the task centre to the tasks: order states, exchange
 * statuses and account initialisations, and then the two direct calls that update an order or a
 * task's status. Pushes are handled on other threads, so the tests wait for an expected arrival
 * with waitFor, and call settle before they claim that nothing more came. Subscriptions are
 * checked by the size of the push registry, measured against its size at the start of the test.
 */
#include "TaskCenterFixture.h"

#include "corerecs/ExchangeStatus.h"
#include "corerecs/TradePushes.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace kdservice {
namespace {

using TaskRouting = TaskCenterFixture;

// How many records of the type the task published, counted on its strand.
std::shared_ptr<std::atomic<int>> countPublished(const boost::shared_ptr<TaskImp>& task, int dataType) {
    // The callback shares ownership of the counter, so it stays valid however long the task keeps
    // the subscription. It is atomic because the strand increments it while the test thread reads
    // it.
    auto count = std::make_shared<std::atomic<int>>(0);
    task->subscribe(dataType, [count](boost::shared_ptr<IData>) { ++*count; });
    return count;
}

// The subscriptions belong to the account and not to the task: the first task of an account adds
// five, a second adds none, and another account brings the total to ten.
TEST_F(TaskRouting, EachAccountIsSubscribedOnceForTheFiveKinds) {
    const auto& pushes = *m_dataCenter->pushes();
    const size_t before = pushes.size();
    ASSERT_TRUE(create(3, 0, -1, "sample_account"));
    EXPECT_EQ(before + 5, pushes.size());
    ASSERT_TRUE(create(3, 0, -1, "sample_account"));
    EXPECT_EQ(before + 5, pushes.size()) << "a second task of the account subscribes nothing";
    ASSERT_TRUE(create(3, 0, -1, "other_account"));
    EXPECT_EQ(before + 10, pushes.size());
}

// The counter's push of an order's state reaches the task its tag names, and no other.
TEST_F(TaskRouting, AnOrderPushReachesTheTaskOfItsTag) {
    const auto task = create(3, 0, 12);
    const auto neighbour = create(3, 0, 13);
    operate(task, TASK_OP_RUN, TASK_STATUS_RUNNING);
    operate(neighbour, TASK_OP_RUN, TASK_STATUS_RUNNING);
    const auto published = countPublished(task, COrderInfo::TYPE_ID);
    const auto neighbourPublished = countPublished(neighbour, COrderInfo::TYPE_ID);
    boost::shared_ptr<COrderDetailV2> state;
    const auto capture = m_dataCenter->subscribeAccountData(
        sampleAccount()->getKey(), COrderDetailV2::TYPE_ID,
        [&state](const boost::shared_ptr<IData>& push) { state = boost::dynamic_pointer_cast<COrderDetailV2>(push); });
    // Sending the order publishes it once, which is the count of 1 that the later pushes are
    // measured against.
    m_tasks->post([task] { task->order_async(sampleBuy(), TaskImp::OrderCallback()); });
    ASSERT_TRUE(waitFor([&] { return *published == 1; }));
    // The capturing callback writes state without a lock, so the replies must be over before the
    // test reads it.
    m_primitive->waitUntilReplied();
    ASSERT_TRUE(state);

    // A fill of 100 of the order, first tagged for a task that does not exist, then for the task.
    auto filled = boost::dynamic_pointer_cast<COrderDetailV2>(state->copy());
    filled->m_nVolumeTraded = 100;
    filled->m_eOrderStatus = ENTRUST_STATUS_55;
    // This relies on copy() giving the record a tag of its own. With a shared tag, setting the id
    // to 99 would redirect filled as well, and the second push would not reach task 12 either.
    auto elsewhere = boost::dynamic_pointer_cast<COrderDetailV2>(filled->copy());
    elsewhere->m_taskTag->m_nTaskId = 99;
    m_dataCenter->pushes()->push(sampleAccount()->getKey(), elsewhere);
    // Without this wait, a count still at 1 could just mean that the push had not been handled
    // yet.
    settle();
    EXPECT_EQ(1, *published) << "a push for no task is dropped";
    m_dataCenter->pushes()->push(sampleAccount()->getKey(), filled);
    ASSERT_TRUE(waitFor([&] { return *published == 2; }));
    // waitFor returns as soon as the count is 2; settling afterwards gives a second delivery of
    // the same push, or one to the neighbour, time to show up.
    settle();
    EXPECT_EQ(2, *published);
    EXPECT_EQ(0, *neighbourPublished);
}

// Only a status in trading (50) reaches the tasks, and only the running ones.
TEST_F(TaskRouting, ExchangeStatusesReachTheRunningTasksOnly) {
    // One task for each state: running, paused after a run, and created but never started. All
    // three share an account and a group, so their status is what tells them apart.
    const auto running = create(3, 0);
    const auto paused = create(3, 0);
    const auto created = create(3, 0);
    operate(running, TASK_OP_RUN, TASK_STATUS_RUNNING);
    operate(paused, TASK_OP_RUN, TASK_STATUS_RUNNING);
    operate(paused, TASK_OP_PAUSE, TASK_STATUS_PAUSED);
    const auto toRunning = countPublished(running, CExchangeStatus::TYPE_ID);
    const auto toPaused = countPublished(paused, CExchangeStatus::TYPE_ID);
    const auto toCreated = countPublished(created, CExchangeStatus::TYPE_ID);
    // Status 49 goes first, so if it were let through, the running task would count 2 once both
    // are handled. A final count of 1 shows that it was held back.
    for (const int status : {49, 50}) {
        auto record = boost::make_shared<CExchangeStatus>();
        record->m_strExchangeId = "SH";
        record->m_nInstrumentStatus = status;
        m_primitive->publishExchangeStatus(record);
    }
    m_primitive->waitUntilReplied();
    ASSERT_TRUE(waitFor([&] { return *toRunning == 1; }));
    settle();
    EXPECT_EQ(1, *toRunning);
    EXPECT_EQ(0, *toPaused);
    EXPECT_EQ(0, *toCreated);
}

// Initialising an account again drops its subscriptions and renews them if it still has an
// unfinished task. With its one task completed, the size falls from before + 5 back to before.
TEST_F(TaskRouting, AReinitialisedAccountWithOnlyFinishedTasksIsNotSubscribedAgain) {
    const auto& pushes = *m_dataCenter->pushes();
    const size_t before = pushes.size();
    const auto task = create(3, 0);
    operate(task, TASK_OP_RUN, TASK_STATUS_RUNNING);
    operate(task, TASK_OP_COMPLETE, TASK_STATUS_COMPLETED);
    ASSERT_EQ(before + 5, pushes.size());
    m_centre->onAccountInited(sampleAccount());
    settle();
    EXPECT_EQ(before, pushes.size());
    // A completed task has let go of its logic, so code that reaches a task through getTaskLogic
    // must expect null.
    EXPECT_FALSE(task->getTaskLogic()) << "completed";

    // The account has no subscriptions left at this point, so the new task adds the five again.
    // The next initialisation must end at before + 5 too: before + 10 would mean that the old ones
    // were kept beside the new.
    const auto unfinished = create(4, 0);
    ASSERT_EQ(before + 5, pushes.size());
    m_centre->onAccountInited(sampleAccount());
    settle();
    EXPECT_EQ(before + 5, pushes.size()) << "an unfinished task subscribes its account again";
}

TEST_F(TaskRouting, AnOrderUpdateReplacesTheStoredOrderOfItsKey) {
    const auto task = create(3, 0, 12);
    operate(task, TASK_OP_RUN, TASK_STATUS_RUNNING);
    const auto order = sampleBuy();
    m_tasks->post([task, order] { task->order_async(order, TaskImp::OrderCallback()); });
    m_primitive->waitUntilReplied();
    settle();
    {
        // Sending the order queued it for saving. The queue is emptied under its lock so that what
        // is found later comes from the updates, or from a late report of the same order.
        std::lock_guard<std::recursive_mutex> lock(m_centre->m_pendingOrderMutex);
        m_centre->m_pendingOrders.clear();
    }
    // The copy keeps the tag and with it the key, which is how updateOrderInfo finds the stored
    // order.
    auto update = boost::dynamic_pointer_cast<COrderInfo>(order->copy());
    update->m_strRemark = "changed";
    auto stranger = boost::dynamic_pointer_cast<COrderInfo>(order->copy());
    // The request id is part of the key, so adding 100 gives an order that the task does not hold.
    // The update is refused, as are an order without a tag and a null one.
    stranger->m_zuTag->m_nRequestId += 100;  // another key
    EXPECT_FALSE(m_centre->updateOrderInfo(stranger));
    EXPECT_FALSE(m_centre->updateOrderInfo(sampleBuy())) << "no tag";
    EXPECT_FALSE(m_centre->updateOrderInfo(nullptr));
    {
        // A late report of the task's own order may be stored meanwhile; nothing of the strangers is.
        const std::string ownKey = order->getKey();
        std::lock_guard<std::recursive_mutex> lock(m_centre->m_pendingOrderMutex);
        for (const auto& byTask : m_centre->m_pendingOrders)
            for (const auto& byOrder : byTask.second) EXPECT_EQ(byOrder.first, ownKey);
    }
    EXPECT_TRUE(m_centre->updateOrderInfo(update));
    // The new values are copied into the order object the task already holds, so whoever shares
    // that pointer sees the change.
    EXPECT_EQ("changed", order->m_strRemark);
    std::lock_guard<std::recursive_mutex> lock(m_centre->m_pendingOrderMutex);
    ASSERT_EQ(1u, m_centre->m_pendingOrders.size());
    // The queue is a map by task that holds a map by order key, so a repeated save of one order
    // still leaves one entry. The pair's second member is the order itself.
    const auto& queued = m_centre->m_pendingOrders.begin()->second;
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(order, queued.begin()->second.second) << "the stored order, not the update";
}

// Task 12 was created but not run, so its logic refuses to pause, and the message names the
// command and the task. Task 13 does not exist: that is logged with a question mark for the
// command, and the call simply returns.
TEST_F(TaskRouting, AStatusCommandTheLogicRefusesIsLogged) {
    utils::ScopedLogCapture log;
    ASSERT_TRUE(create(3, 0, 12));
    m_centre->updateTask(3, 12, TASK_STATUS_PAUSED, "a", "b");
    m_centre->updateTask(3, 13, TASK_STATUS_PAUSED, "a", "b");
    EXPECT_EQ(1u, log.matching("[cmd|7] [task|3-12] update task status fail, ").size());
    EXPECT_EQ(1u, log.matching("[cmd|?] [task|3-13] no task").size());
}

}  // namespace
}  // namespace kdservice
