#include "TaskAtTheCounter.h"

#include "calgorithmtrade/CAlgorithmTrade.h"
#include "taskcenter/CallbackTaskLogic.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>

namespace kdservice {
namespace {

// Algorithmic tasks at the counter: the task, its callback logic and its driver built as the task
// centre builds them, the counter's pushes routed to the task. Timers fire when the test says.
class AlgorithmTradeAtTheCounter : public TaskAtTheCounter {
protected:
    boost::shared_ptr<TaskImp> algorithmicTask(const boost::shared_ptr<CCodeOrderParam>& param) {
        return runningTask(param, 1, [this](const boost::shared_ptr<TaskImp>& task) {
            auto logic = boost::make_shared<CallbackTaskLogic>(m_strand, task->getTaskDetail());
            logic->setParam(*task->getTaskDetail());
            logic->setTaskImp(task);
            logic->setTrade(boost::make_shared<CAlgorithmTrade>());
            task->setTaskLogic(logic);
        });
    }
    // A buy of 600000.SH for the rich account.
    boost::shared_ptr<CCodeOrderParam> buy(int64_t volume) {
        auto param = orderParam("SH", "600000", volume);
        param->m_accountInfo = sampleAccount("rich_account");
        param->m_eOrderType = EOrderType(1);
        param->m_eOperationType = OPT_BUY;
        param->m_dPlaceOrderInterval = 1;
        return param;
    }
    // Fires the timers armed so far and waits until their orders and cancels were answered.
    void tick() {
        m_waits.fireAll();
        onEngine([] {});
        m_primitive->waitUntilReplied();
        onEngine([] {});
    }
    bool completed() { return !reports().empty() && reports().back()->m_eStatus == TASK_STATUS_COMPLETED; }
    size_t atTheCounter() { return m_counter->orders("rich_account").size(); }
};

// Slices of a fifth at the upper limit go out one per tick and fill on the next snapshot, until
// the task has its 1000 shares.
TEST_F(AlgorithmTradeAtTheCounter, SlicesFillUntilTheTaskCompletes) {
    auto param = buy(1000);
    param->m_ePriceType = PRTP_FIX;
    param->m_dPrice = m_feed->instrument()->m_dUpStopPrice;
    param->m_eVolumeType = 10;
    param->m_dVolumeRate = 0.2;
    nextQuote();  // slices follow the quote's volume from the first on
    const auto task = algorithmicTask(param);
    for (int quote = 0; quote < 12 && !completed(); ++quote) {
        tick();
        nextQuote();
    }
    ASSERT_TRUE(waitFor([this] { return completed(); }));
    onEngine([] {});
    const auto orders = m_counter->orders("rich_account");
    ASSERT_EQ(5u, orders.size());
    for (const auto& order : orders) {
        EXPECT_EQ(200, order.request.volume);
        EXPECT_EQ(host::OrderState::Filled, order.state);
    }
    EXPECT_EQ(1000, reports().back()->m_nBusinessNum);
    EXPECT_FALSE(task->getTaskLogic()) << "the completed task released its logic and driver";
}

// The whole volume goes out at the last price (10.35) and does not fill; once its interval is over
// and the last price has risen, the order is cancelled and its rest placed once at the ask (10.37),
// where it fills.
TEST_F(AlgorithmTradeAtTheCounter, AnOrderLeftWorkingIsCancelledAndItsRestPlacedOnce) {
    auto param = buy(1000);
    param->m_ePriceType = EPriceType(5);
    param->m_eVolumeType = 11;
    param->m_dCancelDelay = 5;
    param->m_eUndealtEntrustRule = EPriceType(13);
    nextQuote();
    const auto task = algorithmicTask(param);
    ASSERT_TRUE(waitFor([this] { return atTheCounter() == 1; }));
    m_primitive->waitUntilReplied();
    onEngine([] {});
    nextQuote();
    EXPECT_EQ(host::OrderState::Working, m_counter->orders("rich_account")[0].state);

    tick();
    ASSERT_TRUE(waitFor([this] { return atTheCounter() == 2; }));
    m_primitive->waitUntilReplied();
    onEngine([] {});
    nextQuote();
    ASSERT_TRUE(waitFor([this] { return completed(); }));
    tick();
    tick();

    const auto orders = m_counter->orders("rich_account");
    ASSERT_EQ(2u, orders.size()) << "the rest is placed once";
    EXPECT_EQ(host::OrderState::Cancelled, orders[0].state);
    EXPECT_EQ(0, orders[0].traded);
    EXPECT_DOUBLE_EQ(10.35, orders[0].request.price);
    EXPECT_EQ(1000, orders[1].request.volume);
    EXPECT_DOUBLE_EQ(10.37, orders[1].request.price);
    EXPECT_EQ(host::OrderState::Filled, orders[1].state);
    EXPECT_EQ(1000, reports().back()->m_nBusinessNum);
}

}  // namespace
}  // namespace kdservice
