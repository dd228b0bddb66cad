/*
 * Runs a large buy through the whole chain: the operations query cuts it, genOrderInfo builds one
 * order per entry, the task sends them and the fixture's counter judges them. The same buy is then
 * sent uncut, to show that the counter enforces the limit and that the cutting is what makes the
 * orders acceptable.
 */
#include "TaskFixture.h"

#include "CommonTradeFuncTestAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace kdservice {
namespace {

// The largest single order of 600000.SH in this test, for the host's instrument record and the
// counter alike.
constexpr int LARGEST_ORDER = 2000;

class OperationsEndToEnd : public TaskFixture {
protected:
    void SetUp() override {
        // A fatal failure in the base set-up only leaves that function; the macro makes this one
        // stop too, before it uses a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(TaskFixture::SetUp());
        limitLargestOrder(LARGEST_ORDER);
    }
};

// A buy above the largest single order is chosen as orders within it, which the counter takes;
// the whole volume as one order it refuses.
TEST_F(OperationsEndToEnd, ABuyAboveTheLargestOrderIsSentInOrdersTheCounterAccepts) {
    const auto task = makeTask(TASK_STATUS_RUNNING);
    attachLogic(task);
    auto param = orderParam("SH", "600000", 5000);
    param->m_accountInfo = sampleAccount();
    param->m_eOperationType = OPT_BUY;
    param->m_ePriceType = PRTP_FIX;
    param->m_dPrice = 10.35;

    std::vector<SOperation> operations;
    ASSERT_EQ("", CCommonTradeFuncTestAccess::operations(param, param->m_dPrice, operations));
    std::vector<int64_t> volumes;
    for (const auto& operation : operations) volumes.push_back(operation.m_nVolume);
    // 5000 is cut at 2000 into two full orders and a rest of 1000.
    EXPECT_EQ((std::vector<int64_t>{2000, 2000, 1000}), volumes);

    const auto orderOf = [&](int64_t volume) {
        auto order = boost::make_shared<COrderInfo>();
        // genOrderInfo leaves price and volume to the caller, so both are set here.
        CCommonTradeFunc::genOrderInfo(order, param);
        order->m_dPrice = param->m_dPrice;
        order->m_nVolume = static_cast<int>(volume);
        return order;
    };
    std::vector<utils::KDError> outcomes;
    for (const auto& operation : operations) {
        auto order = orderOf(operation.m_nVolume);
        // Direction and offset flag come from the chosen entry, not from the parameter.
        order->m_eEntrustBS = EEntrustBS(operation.m_eEntrustBS);
        order->m_nOffsetFlag = operation.m_nOffsetFlag;
        onStrand([&] { task->order_async(order, [&](boost::shared_ptr<IData>, utils::KDError e) { outcomes.push_back(e); }); });
    }
    // The count is checked straight after the loop, so each answer must have arrived by the time
    // onStrand returns.
    ASSERT_EQ(operations.size(), outcomes.size());
    for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.isSuccess()) << outcome.errorMsg();
    const auto accepted = m_counter->orders("sample_account");
    // Fatal on a mismatch, because the loop below indexes both lists with one counter.
    ASSERT_EQ(operations.size(), accepted.size());
    for (size_t i = 0; i < accepted.size(); ++i) {
        EXPECT_EQ(operations[i].m_nVolume, accepted[i].request.volume);
        EXPECT_EQ(host::OrderSide::Buy, accepted[i].request.side);
    }

    // Cleared so that the next answer is outcomes[0].
    outcomes.clear();
    const auto whole = orderOf(param->m_nVolume);
    onStrand([&] { task->order_async(whole, [&](boost::shared_ptr<IData>, utils::KDError e) { outcomes.push_back(e); }); });
    ASSERT_EQ(1u, outcomes.size());
    EXPECT_EQ(host::COUNTER_BAD_VOLUME, outcomes[0].errorID());
    // The refused order of 5000 must not appear among the counter's orders.
    EXPECT_EQ(accepted.size(), m_counter->orders("sample_account").size());
}

}  // namespace
}  // namespace kdservice
