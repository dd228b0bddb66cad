#include "TaskCenterFixture.h"
#include "TempFolder.h"

#include "persist/PersistService.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace kdservice {
namespace {

using TaskCentreAtTheCounter = TaskCenterFixture;

// The host creates an algorithmic task of 1000 shares through the centre: slices of 200 at the
// upper limit go out on each timer tick, the counter fills them on the next snapshot, and its
// pushes reach the task through the centre's own subscriptions until the task completes.
TEST_F(TaskCentreAtTheCounter, AnAlgorithmicTaskOfTheHostCompletes) {
    m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::OwnThread);
    auto params = paramsOf("sample_account");
    auto& param = params.m_params.front();
    param->m_eOrderType = EOrderType(1);
    param->m_ePriceType = PRTP_FIX;
    param->m_dPrice = m_feed->instrument()->m_dUpStopPrice;
    param->m_eVolumeType = 10;
    param->m_dVolumeRate = 0.2;
    param->m_dPlaceOrderInterval = 1;
    ASSERT_TRUE(m_feed->publishNext());  // slices follow the quote's volume from the first on
    m_feed->waitUntilIdle();
    const auto task = m_centre->createTask("", tagOf(3, 1), params, ESCRIPT_RUN_TYPE(0), false);
    ASSERT_TRUE(task);
    task->dispatch(opRecord(TASK_OP_RUN, "u"));
    const auto completed = [this] { return !reports().empty() && reports().back()->m_eStatus == TASK_STATUS_COMPLETED; };
    for (int quote = 0; quote < 12 && !completed(); ++quote) {
        settle();
        m_waits.fireAll();
        settle();
        m_primitive->waitUntilReplied();
        settle();
        ASSERT_TRUE(m_feed->publishNext());
        m_feed->waitUntilIdle();
        m_primitive->waitUntilReplied();
        settle();
    }
    ASSERT_TRUE(waitFor(completed));
    const auto orders = m_counter->orders("sample_account");
    ASSERT_EQ(5u, orders.size());
    for (const auto& order : orders) EXPECT_EQ(host::OrderState::Filled, order.state);
    EXPECT_EQ(1000, reports().back()->m_nBusinessNum);
    const auto listed = m_centre->getTaskByAccount(sampleAccount()->getKey());
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ(task->getTaskDetail(), listed[0]);
}

// A centre with an algorithmic task whose order works at the counter goes away; a new one restores
// the task from the store while the counter keeps the order, as a broker does. Once the host
// reports the account ready the task takes its order back, the counter fills it and the task
// completes.
TEST_F(TaskCentreAtTheCounter, ARestoredTaskTakesBackItsWorkingOrderAndCompletes) {
    const std::string day = "20250102";
    TempFolder folder;
    persist::CPersistService store(persist::PersistSettings{folder.path("persist.db"), 2000, 100});
    const auto first = boost::make_shared<InspectableTaskCenter>(m_tasks, &store);
    first->setMaxTradingDay(day);
    m_centre = first;
    TraderCenter::instance()->setTaskCenter(first);
    m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::OwnThread);
    auto params = paramsOf("sample_account");
    auto& param = params.m_params.front();
    param->m_nVolume = 200;
    param->m_bAutoRun = true;
    param->m_eOrderType = EOrderType(1);
    param->m_ePriceType = PRTP_FIX;
    param->m_dPrice = m_feed->instrument()->m_dUpStopPrice;
    param->m_eVolumeType = 10;
    param->m_dVolumeRate = 1;
    param->m_dPlaceOrderInterval = 1;
    ASSERT_TRUE(m_feed->publishNext());
    m_feed->waitUntilIdle();
    auto tag = tagOf(3, 1);
    tag->m_strTradingDay = day;
    const auto task = first->createTask("", tag, params, ESCRIPT_RUN_TYPE(0), false);
    ASSERT_TRUE(task);
    task->dispatch(opRecord(TASK_OP_RUN, "u"));
    settle();
    m_waits.fireAll();
    settle();
    m_primitive->waitUntilReplied();
    settle();
    auto orders = m_counter->orders("sample_account");
    ASSERT_EQ(1u, orders.size());
    ASSERT_NE(host::OrderState::Filled, orders.front().state);
    first->saveAll();
    ASSERT_TRUE(store.flush());
    first->clear();  // the end of the first centre: its tasks pause and lose their pushes
    settle();
    settle();

    const auto second = boost::make_shared<InspectableTaskCenter>(m_tasks, &store);
    m_centre = second;
    TraderCenter::instance()->setTaskCenter(second);
    second->load({}, day);
    const auto restored = second->getTaskById(3, task->getTaskDetail()->m_nTaskId);
    ASSERT_TRUE(restored);
    ASSERT_NE(task, restored);
    ASSERT_EQ(1u, restored->getTaskDetail()->m_vOrders.size());
    second->onAccountInited(sampleAccount());
    settle();
    ASSERT_TRUE(m_feed->publishNext());
    m_feed->waitUntilIdle();
    m_primitive->waitUntilReplied();
    settle();
    EXPECT_TRUE(waitFor([&] { return restored->status() == TASK_STATUS_COMPLETED; })) << restored->status();
    orders = m_counter->orders("sample_account");
    ASSERT_EQ(1u, orders.size()) << "the restored task placed nothing again";
    EXPECT_EQ(host::OrderState::Filled, orders.front().state);
    // The save timer's chain holds the centre, which must not save to the store after this.
    boost::asio::post(*m_tasks, [second] { second->m_saveTimer.cancel(); });
    settle();
}

}  // namespace
}  // namespace kdservice
