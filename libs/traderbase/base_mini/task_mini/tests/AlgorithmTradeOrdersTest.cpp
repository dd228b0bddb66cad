#include "AlgorithmTradeFixture.h"

#include "TempFolder.h"

#include "commontradefunc/CommonTradeFunc.h"
#include "setbook/ConfigMiniCollector.h"

#include "corerecs/TradePushes.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

namespace kdservice {
namespace {

// The driver of a task priced at the last price without a quote, so that it places no slice itself,
// and the orders the tests hand it as the task would.
class AlgorithmTradeOrders : public AlgorithmTradeFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AlgorithmTradeFixture::SetUp());
        startDriver(slicedBuy());
    }
    void startDriver(boost::shared_ptr<CCodeOrderParam> param) {
        m_param = atLastPrice(param);
        build(param);
        start();
        m_mark = m_waits.armed().size();
    }
    // A sent order of the task (it carries the task's tag), sent at 10:00:00 with a cancel interval.
    boost::shared_ptr<COrderInfo> sent(int volume = 1000, int dealt = 0, bool finished = false,
                                       double cancelInterval = 5) {
        auto order = sampleBuy(volume, 10.35);
        order->m_zuTag = boost::make_shared<CZuOrderTag>();
        order->m_zuTag->m_nRequestId = ++m_requestId;
        order->m_dOrderTime = at(100000);
        order->m_dCancelDelay = cancelInterval;
        order->m_nDealtVolume = dealt;
        if (finished) order->m_dCompleteTime = at(100000);
        return order;
    }
    void update(const boost::shared_ptr<COrderInfo>& order) {
        onTrade([order](const TradeAccess::Trade& trade) { TradeAccess::onOrderInfo(trade, order); });
    }
    // The waits armed since the driver started (or since the last call).
    std::vector<int64_t> newWaits() {
        const auto result = armedSince(m_mark);
        m_mark = m_waits.armed().size();
        return result;
    }
    boost::shared_ptr<CCancelError> refusal(const boost::shared_ptr<COrderInfo>& order, int errorId,
                                            const std::string& text) {
        auto error = boost::make_shared<CCancelError>();
        error->m_nErrorId = errorId;
        error->m_strErrorMsg = text;
        if (order) error->m_order = order->copy();
        return error;
    }

    boost::shared_ptr<CCodeOrderParam> m_param;
    size_t m_mark = 0;
    int m_requestId = 1000;  // above the ids the host gives the orders the task sends
};

// A working order is looked at for cancelling once its interval after the order time is over, and
// at the earliest 10 ms from now.
TEST_F(AlgorithmTradeOrders, TheCancelWatchArmsOncePerOrder) {
    struct Case {
        int seenAt;
        int64_t delay;
    };
    const Case cases[] = {{100002, 3000}, {100007, 10}, {100005, 10}, {100000, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seenAt);
        setTime(c.seenAt);
        const auto order = sent();
        m_log.clear();
        update(order);
        EXPECT_EQ((std::vector<int64_t>{c.delay}), newWaits());
        EXPECT_EQ(1u, linesWith("about to cancel [" + order->getKey() + "]"));
        update(order);
        EXPECT_TRUE(newWaits().empty()) << "a second update arms nothing";
    }
}

TEST_F(AlgorithmTradeOrders, NoWatchForAFinishedOrderOrOneWithACancelAsked) {
    auto asked = sent();
    asked->m_dLastCancelTime = at(100001);
    update(asked);
    update(sent(1000, 0, true));
    EXPECT_TRUE(newWaits().empty());
    EXPECT_EQ(0u, linesWith("about to cancel"));
}

// Without a quote no better price is known: the order is looked at again one interval later (a
// second when the interval is 0), until it is finished.
TEST_F(AlgorithmTradeOrders, ACancelLookThatKeepsTheOrderLooksAgainAfterItsInterval) {
    const auto order = sent();
    const auto idle = sent(1000, 0, false, 0);
    update(order);
    update(idle);
    ASSERT_EQ((std::vector<int64_t>{5000, 10}), newWaits());
    const auto look = [&] {
        onTrade([&](const TradeAccess::Trade& trade) {
            TradeAccess::onCancelTimer(trade, order);
            TradeAccess::onCancelTimer(trade, idle);
        });
    };
    look();
    EXPECT_EQ((std::vector<int64_t>{5000, 1000}), newWaits());
    look();
    EXPECT_EQ((std::vector<int64_t>{5000, 1000}), newWaits());
    EXPECT_EQ(1u, linesWith("period of")) << "one warning for the interval of 0";
    order->m_dCompleteTime = at(100005);
    idle->m_dCompleteTime = at(100005);
    look();
    EXPECT_TRUE(newWaits().empty()) << "a finished order ends its watch";
    EXPECT_EQ(0u, placed()) << "nothing cancelled at the counter";
}

// A refused cancel is retried after the cancel count times the interval, 1 to 30 seconds.
TEST_F(AlgorithmTradeOrders, ARefusedCancelIsRetriedWithAGrowingDelay) {
    struct Case {
        int cancels;
        double interval;
        int seconds;
    };
    const Case cases[] = {{3, 5, 15}, {0, 5, 1}, {10, 5, 30}, {1, 0.4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancels);
        const auto order = sent(1000, 0, false, c.interval);
        order->m_nCancelCount = c.cancels;
        order->m_dLastCancelTime = at(100000);  // a cancel was asked: no watch of its own
        update(order);
        m_log.clear();
        onTrade([&](const TradeAccess::Trade& trade) {
            TradeAccess::onCancelError(trade, refusal(order, 300007, "no order"));
        });
        EXPECT_EQ((std::vector<int64_t>{c.seconds * 1000}), newWaits());
        EXPECT_EQ(1u, linesWith(kCodeTag + " cancel error [" + order->getKey() + "], [no order] retry in " +
                                std::to_string(c.seconds) + " secs"));
        EXPECT_EQ(300007, order->m_nErrorId);
        EXPECT_EQ("no order", order->m_strErrorMsg);
    }
}

TEST_F(AlgorithmTradeOrders, ACancelRejectionWithoutErrorIdOnlyCopiesIt) {
    const auto order = sent();
    order->m_dLastCancelTime = at(100000);
    update(order);
    onTrade([&](const TradeAccess::Trade& trade) { TradeAccess::onCancelError(trade, refusal(order, 0, "ok")); });
    EXPECT_TRUE(newWaits().empty());
    EXPECT_EQ("ok", order->m_strErrorMsg);
}

TEST_F(AlgorithmTradeOrders, ACancelRejectionOfAnUnknownOrderChangesNothing) {
    const auto known = sent();
    known->m_dLastCancelTime = at(100000);
    update(known);
    const auto unknown = sent();
    onTrade([&](const TradeAccess::Trade& trade) {
        TradeAccess::onCancelError(trade, refusal(unknown, 300007, "no order"));
        TradeAccess::onCancelError(trade, refusal(nullptr, 300007, "no order"));
        TradeAccess::onCancelError(trade, unknown);  // not a cancel error
    });
    EXPECT_EQ(1u, linesWith("order is NULL"));
    EXPECT_EQ(2u, linesWith("Cancel Error is NULL"));
    EXPECT_EQ(1u, TradeAccess::orders(m_trade).size());
    EXPECT_TRUE(newWaits().empty());
    EXPECT_EQ(0, unknown->m_nErrorId);
}

TEST_F(AlgorithmTradeOrders, AFailedCancelReplyIsRetriedAndASuccessfulOneNeedsNothing) {
    const auto order = sent();
    order->m_nCancelCount = 2;
    onTrade([&](const TradeAccess::Trade& trade) {
        TradeAccess::onCancelCallback(trade, order, utils::KDError());
        TradeAccess::onCancelCallback(trade, order, utils::KDError(100011, "paused"));
    });
    EXPECT_EQ((std::vector<int64_t>{10000}), newWaits());
    EXPECT_EQ(1u, linesWith("[paused] retry in 10 secs"));
}

// An order error that the trade-error tables list as fatal for the account's platform ends the
// task; any other becomes the running status.
TEST_F(AlgorithmTradeOrders, OrderErrorsStopTheTaskOnlyWhenFatal) {
    struct Case {
        int errorId;
        const char* text;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {300005, "not enough funds", TASK_STATUS_EXCEPTION_STOPPED, "任务结束, not enough funds"},
        {300005, "", TASK_STATUS_STOPPED, "任务结束, 部分委托未完成"},
        {300007, "no order", TASK_STATUS_RUNNING, "no order"},
    };
    CCommonTradeFunc::initErrors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorId);
        startDriver(slicedBuy());
        m_log.clear();
        auto order = sent();
        order->m_nErrorId = c.errorId;
        order->m_strErrorMsg = c.text;
        update(order);
        EXPECT_EQ(c.status, lastStatus());
        EXPECT_EQ(c.message, lastMessage());
        const std::string line = kCodeTag + " errid " + std::to_string(c.errorId);
        EXPECT_EQ(1u, linesWith(*c.text ? line + ", " + c.text : line));
    }
}

// A junk order reports itself for the operations 21 and 1010; of another operation it stops the
// task only with the switch on.
TEST_F(AlgorithmTradeOrders, AJunkOrderStopsTheTaskOnlyWithTheSwitchOn) {
    struct Case {
        int operation;
        bool switchOn;
        int status;
        bool reported;
    };
    const Case cases[] = {
        {OPT_SLO_SELL, true, TASK_STATUS_RUNNING, true},
        {OPT_SLO_SELL_EX, false, TASK_STATUS_RUNNING, true},
        {OPT_BUY, false, TASK_STATUS_RUNNING, false},
        {OPT_BUY, true, TASK_STATUS_STOPPED, false},
    };
    TempFolder folder;
    auto* settings = ConfigMiniCollector::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        ASSERT_TRUE(settings->load(folder.write("setbook.ini", c.switchOn ? "[task]\nfakeOrderStopTask=1\n"
                                                                          : "[task]\nfakeOrderStopTask=0\n"))
                        .isSuccess());
        startDriver(slicedBuy());
        const std::string before = lastMessage();
        m_log.clear();
        auto order = sent();
        order->m_eOperationType = EOperationType(c.operation);
        order->m_nErrorId = 100015;
        order->m_strErrorMsg = "废单";
        update(order);
        EXPECT_EQ(1u, linesWith("junk order, 废单"));
        EXPECT_EQ(c.status, lastStatus());
        if (c.status == TASK_STATUS_STOPPED)
            EXPECT_EQ("任务结束, 委托废单", lastMessage());
        else
            EXPECT_EQ(c.reported ? "废单" : before, lastMessage());
    }
    settings->load(ConfigMiniCollector::DEFAULT_FILE);
}

// The dealt volume of the orders is compared with the target in 64 bits.
TEST_F(AlgorithmTradeOrders, TheTaskCompletesWhenTheTargetIsDealt) {
    struct Case {
        int64_t target;
        int status;
    };
    const Case cases[] = {{1000, TASK_STATUS_COMPLETED}, {4294967296LL + 1000, TASK_STATUS_RUNNING}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        startDriver(slicedBuy(c.target));
        update(sent(1000, 1000, true));
        EXPECT_EQ(c.status, lastStatus());
    }
}

// The rest of a finished order goes out once, while the task has orders to spare.
TEST_F(AlgorithmTradeOrders, TheRestOfAFinishedOrderIsPlacedOnce) {
    publishFirstQuote();  // the rest is one slice of the quote's volume
    auto param = slicedBuy();
    param->m_eUndealtEntrustRule = PRTP_FIX;
    param->m_eTriggerType = 1;
    param->m_dTriggerPrice = 99;  // never met: the driver places nothing itself
    startDriver(param);
    const auto order = sent(1000, 300, true);
    update(order);
    ASSERT_EQ(1u, placed());
    EXPECT_EQ(700, m_counter->orders("sample_account")[0].request.volume);
    EXPECT_TRUE(order->m_bUndealtDispatched);
    EXPECT_EQ(1u, linesWith(kCodeTag + ", dispatchUndeal ["));
    EXPECT_EQ(2u, TradeAccess::orders(m_trade).size());
    update(order);
    EXPECT_EQ(1u, placed()) << "the marked order is not placed again";
}

TEST_F(AlgorithmTradeOrders, AtTheMostOrdersTheRestIsMarkedAndNotPlaced) {
    auto param = slicedBuy();
    param->m_eUndealtEntrustRule = PRTP_FIX;
    param->m_nMaxOrderCount = 1;
    startDriver(param);
    const auto order = sent(1000, 300, true);
    update(order);
    EXPECT_TRUE(order->m_bUndealtDispatched);
    EXPECT_EQ(0u, placed());
}

TEST_F(AlgorithmTradeOrders, WithoutARuleOrWithNothingLeftNoRestIsPlaced) {
    const auto unruled = sent(1000, 300, true);
    update(unruled);
    auto param = slicedBuy(5000);
    param->m_eUndealtEntrustRule = PRTP_FIX;
    startDriver(param);
    update(sent(1000, 1000, true));  // wholly dealt, but below the task's target
    update(sent(1000, 300, false));  // still working
    EXPECT_EQ(0u, placed());
    EXPECT_FALSE(unruled->m_bUndealtDispatched);
}

TEST_F(AlgorithmTradeOrders, AnOrderReplyWithAnErrorBecomesTheRunningStatus) {
    auto failed = sent();
    failed->m_nErrorId = 300001;
    failed->m_strErrorMsg = "not enough funds";
    auto silent = sent();
    silent->m_nErrorId = 300001;
    onTrade([&](const TradeAccess::Trade& trade) {
        TradeAccess::onOrderCallback(trade, failed);
        TradeAccess::onOrderCallback(trade, silent);
        TradeAccess::onOrderCallback(trade, refusal(failed, 1, "x"));  // not an order
        TradeAccess::onOrderCallback(trade, sampleBuy());               // an order without tag
    });
    EXPECT_EQ("not enough funds", lastMessage());
    EXPECT_EQ(1u, linesWith("order fail, not enough funds"));
    EXPECT_EQ(2u, linesWith("order fail"));
    EXPECT_EQ(2u, linesWith("order is NULL"));
    EXPECT_EQ(2u, TradeAccess::orders(m_trade).size());
}

TEST_F(AlgorithmTradeOrders, ADriverWhoseTaskIsGoneDoesNothing) {
    const auto order = sent();
    auto lone = boost::make_shared<CAlgorithmTrade>();
    onStrand([&] {
        lone->init(boost::make_shared<CCodeOrderParamList>());
        TradeAccess::onOrderInfo(lone, order);
        TradeAccess::onOrderCallback(lone, order);
        TradeAccess::onCancelCallback(lone, order, utils::KDError(1));
        TradeAccess::onTimer(lone);
    });
    EXPECT_EQ(5u, linesWith("task is NULL"));
    EXPECT_TRUE(TradeAccess::orders(lone).empty());
}

}  // namespace
}  // namespace kdservice
