#include "TaskCenterFixture.h"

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

}  // namespace
}  // namespace kdservice
