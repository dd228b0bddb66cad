/*
 * Drives a task's order and cancel paths against the fixture's broker counter and checks what they
 * leave on the order, in the task's book and with the caller. An order goes by way of the strand
 * to the primitive, whose reply comes inline, from a script or held until released. The reply sets
 * the error, the dealt figures and the complete time, and the callback gets the outcome. Cancels
 * build on that state: one asked before the reply waits for it, and repeated ones are spaced by
 * the order's delay. Results may be read only after the loop has been drained.
 */
#include "TaskFixture.h"

#include "commontradefunc/CommonTradeFunc.h"
#include "corerecs/OrderResp.h"
#include "corerecs/TradePushes.h"
#include "recordhub/DataCenter.h"

#include "utils/Clock.h"
#include "utils/Hash.h"
#include "utils/LogCapture.h"

#include <climits>

namespace kdservice {
namespace {

// What one callback received, each delivery once.
struct Outcomes {
    std::vector<std::pair<boost::shared_ptr<IData>, utils::KDError>> got;
    // The callback keeps a bare pointer to this object, so the Outcomes has to outlive each
    // delivery. With a held reply or an armed wait that is later than the return of place() or
    // cancel().
    TaskImp::OrderCallback callback() {
        return [this](boost::shared_ptr<IData> record, const utils::KDError& error) { got.emplace_back(record, error); };
    }
};

// A null item leaves the list empty, so an accepted reply without any item can be built as well.
boost::shared_ptr<OrderResp> resp(boost::shared_ptr<IData> item, bool success = true) {
    auto reply = boost::make_shared<OrderResp>();
    reply->m_bSuccess = success;
    reply->m_strOrderRef = "ref";
    if (item) reply->m_items.push_back(item);
    return reply;
}

class TaskOrders : public TaskFixture {
protected:
    // makeTask throws when the locator is not wired, so this set-up has to end if the base one
    // failed.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TaskFixture::SetUp());
        m_task = makeTask(TASK_STATUS_RUNNING);
        attachLogic(m_task);
    }
    // Places the order on the strand and runs every outcome.
    void place(const boost::shared_ptr<COrderInfo>& order, Outcomes& outcomes) {
        // Capturing by reference holds because onStrand drains the loop before it returns.
        onStrand([&] { m_task->order_async(order, outcomes.callback()); });
    }
    void cancel(const boost::shared_ptr<COrderInfo>& order, Outcomes& outcomes) {
        onStrand([&] { m_task->cancel_async(order, outcomes.callback()); });
    }
    boost::shared_ptr<TaskImp> m_task;
};

TEST_F(TaskOrders, APausedTaskRefusesTheOrderWithoutAskingTheCounter) {
    // The fixture's own task is running and would let the order through, so a paused one is made
    // here.
    const auto task = makeTask(TASK_STATUS_PAUSED);
    const auto order = sampleBuy();
    Outcomes outcomes;
    onStrand([&] { task->order_async(order, outcomes.callback()); });
    EXPECT_EQ(100000, order->m_nErrorId);
    EXPECT_EQ("任务状态非运行中, 委托失败", order->m_strErrorMsg);
    // The complete time marks the refused order as over, although it never reached the counter.
    EXPECT_NE(0, order->m_dCompleteTime);
    ASSERT_EQ(1u, outcomes.got.size());
    EXPECT_EQ(order, outcomes.got[0].first);
    EXPECT_EQ(utils::KDError(100000, "任务状态非运行中, 委托失败"), outcomes.got[0].second);
    EXPECT_TRUE(m_counter->orders("sample_account").empty());
    EXPECT_TRUE(task->getOrders().empty());
    EXPECT_TRUE(m_taskCenter->savedOrders().empty());
}

TEST_F(TaskOrders, AnAccountTheStoreLacksIsRefusedByName) {
    const auto order = sampleBuy();
    // No account of this id was opened, and the order is refused before it is booked.
    order->m_accountInfo = sampleAccount("nobody");
    Outcomes outcomes;
    place(order, outcomes);
    EXPECT_EQ(100001, order->m_nErrorId);
    EXPECT_EQ("账号nobody数据无效", order->m_strErrorMsg);
    ASSERT_EQ(1u, outcomes.got.size());
    EXPECT_EQ(utils::KDError(100001, "账号nobody数据无效"), outcomes.got[0].second);
    EXPECT_TRUE(m_task->getOrders().empty());
}

TEST_F(TaskOrders, AnAcceptedOrderIsBookedUnderItsNumberWithTheCountersId) {
    const auto order = sampleBuy();
    Outcomes outcomes;
    place(order, outcomes);
    ASSERT_EQ(1u, outcomes.got.size());
    EXPECT_TRUE(outcomes.got[0].second.isSuccess()) << outcomes.got[0].second.errorMsg();
    EXPECT_EQ(1, order->m_nOrderID);
    EXPECT_EQ("1", order->m_orderTag->m_strOrderRef);
    // The order number is the key's hash as a signed 64-bit integer in decimal, so it can be
    // worked out again from the key.
    EXPECT_EQ(std::to_string(int64_t(utils::hash(order->getKey()))), order->m_zuTag->m_strOrderNumber);
    // The book holds the caller's own object, not a copy, so later changes to the order show on
    // both sides.
    EXPECT_EQ(order, m_task->getOrderInfo(order->getKey()));
    EXPECT_EQ(1u, m_task->getTaskDetail()->m_vOrders.size());
    ASSERT_EQ(1u, m_taskCenter->savedOrders().size());

    // Each order of the account gets a request id of its own, hence a number of its own.
    const auto second = sampleBuy();
    place(second, outcomes);
    EXPECT_NE(order->m_zuTag->m_strOrderNumber, second->m_zuTag->m_strOrderNumber);
    EXPECT_NE(order->m_zuTag, second->m_zuTag) << "every order gets its own copy of the task's tag";
    EXPECT_EQ(2u, m_task->getOrders().size());
}

TEST_F(TaskOrders, RepliesSetTheErrorTheDealtFiguresAndTheCompleteTime) {
    // Only the item carries the refusal; the reply around it stays successful. That separates a
    // refused repayment from a reply that is not accepted as a whole.
    const auto repay = [](bool success) {
        auto item = boost::make_shared<StockSMTCashRepayResp>();
        item->m_bSuccess = success;
        return resp(item);
    };
    // This item states no volume or price. The expected 300 and 3150 come from the order itself,
    // dealt in full: 300 at 10.5.
    const auto specific = boost::make_shared<StockSMTOrderResp>();
    specific->m_bSuccess = true;
    // An error on the order does not by itself end it: final tells whether a complete time was
    // set. A repayment of 3.7 gives volume 3, cut and not rounded, yet 0.5 gives 1 and 0.005 gives
    // 0, while the amount stays exact in each row.
    const struct Case {
        const char* name;
        utils::KDError error;
        boost::shared_ptr<IData> reply;
        int op;
        double repayAmount;
        utils::KDError outcome;
        bool final;
        int dealtVolume;
        double dealtAmount;
    } cases[] = {
        {"no record", {}, nullptr, OPT_BUY, 0, {100004, "委托无数据响应"}, false, 0, 0},
        {"another record", {}, boost::make_shared<StockOrderResp>(), OPT_BUY, 0, {100005, "委托数据响应异常"}, false, 0, 0},
        {"not accepted", {}, resp(nullptr, false), OPT_BUY, 0, {100005, "委托数据响应异常"}, false, 0, 0},
        {"host error 100009", {100009, "closed"}, nullptr, OPT_BUY, 0, {100009, "closed"}, true, 0, 0},
        {"host error 12345", {12345, "busy"}, nullptr, OPT_BUY, 0, {12345, "busy"}, false, 0, 0},
        {"host error of the not-sent table", {300008, "book"}, nullptr, OPT_BUY, 0, {300008, "book"}, true, 0, 0},
        {"repay 0.5", {}, repay(true), 25, 0.5, {}, true, 1, 0.5},
        {"repay 0.005", {}, repay(true), 25, 0.005, {}, true, 0, 0.005},
        {"repay 3.7", {}, repay(true), 25, 3.7, {}, true, 3, 3.7},
        {"repay refused", {}, repay(false), 25, 3.7, {100005, "还款委托响应数据异常"}, false, 0, 0},
        {"specific shares", {}, resp(specific), 1175, 0, {}, true, 300, 3150},
        {"quotation buy 1032", {}, resp(nullptr), 1032, 0, {}, false, 0, 0},
    };
    // The table is static and shared by the whole process, so it is saved here and put back after
    // the loop. Its one entry is what makes 300008 final; 12345 is not in it and leaves the order
    // open.
    const auto notSent = CCommonTradeFunc::s_mZuNotSentOrderErrors;
    CCommonTradeFunc::s_mZuNotSentOrderErrors = {{300008, "the counter's book could not be written"}};
    for (const auto& c : cases) {
        const auto order = sampleBuy(300, 10.5, c.op);
        order->m_dRepayAmount = c.repayAmount;
        // The script answers the next request only, so each row sets its own before it places the
        // order.
        m_primitive->scriptNextReply(c.error, c.reply);
        Outcomes outcomes;
        place(order, outcomes);
        ASSERT_EQ(1u, outcomes.got.size()) << c.name;
        EXPECT_EQ(c.outcome, outcomes.got[0].second) << c.name;
        EXPECT_EQ(c.outcome.errorID(), order->m_nErrorId) << c.name;
        EXPECT_EQ(c.final, order->m_dCompleteTime != 0) << c.name;
        EXPECT_EQ(c.dealtVolume, order->m_nDealtVolume) << c.name;
        EXPECT_DOUBLE_EQ(c.dealtAmount, order->m_dDealtAmount) << c.name;
    }
    CCommonTradeFunc::s_mZuNotSentOrderErrors = notSent;
    EXPECT_TRUE(m_counter->orders("sample_account").empty()) << "scripted replies stand for the counter";
}

TEST_F(TaskOrders, CancelsOfOneOrderArePacedByItsDelayOnTheHostClock) {
    // The pacing reads the host's clock, so the test moves time by hand and the waits come out as
    // exact figures.
    utils::ScopedTestClock clock(1766108000000);
    const auto order = sampleBuy();
    Outcomes placed;
    place(order, placed);
    order->m_dCancelDelay = 5;
    Outcomes cancels;
    // The count rises with each cancel sent, whatever the counter answers: the second and third
    // find the order already cancelled and still count.
    for (int i = 0; i < 3; ++i) cancel(order, cancels);
    EXPECT_EQ(3, order->m_nCancelCount) << "the first three go out at once";
    EXPECT_TRUE(m_waits.armed().empty());
    ASSERT_EQ(3u, cancels.got.size());
    EXPECT_TRUE(cancels.got[0].second.isSuccess());
    EXPECT_EQ(host::COUNTER_NO_WORKING_ORDER, cancels.got[1].second.errorID()) << "cancelled already";

    // The delay of 5 seconds is 5000 milliseconds since the last cancel; after 1000 of them 4000
    // are left to wait.
    clock.clock().advance(1000);
    cancel(order, cancels);
    EXPECT_EQ((std::vector<int64_t>{4000}), m_waits.armed()) << "the rest of the delay";
    EXPECT_EQ(3, order->m_nCancelCount);
    // The clock moves by the armed 4000 before the wait fires, so the full delay has passed on it
    // when the cancel goes out.
    clock.clock().advance(4000);
    m_waits.fireAll();
    drain();
    EXPECT_EQ(4, order->m_nCancelCount);
    EXPECT_EQ(4u, cancels.got.size());

    // A delay below a second, or one already over by the host's clock but not by the system's,
    // waits a whole second instead of re-arming at once.
    order->m_dCancelDelay = 0.5;
    cancel(order, cancels);
    EXPECT_EQ((std::vector<int64_t>{1000}), m_waits.armed());
    // Firing only queues the expiry on the strand, and the drain handles it. The count raised in
    // between makes it stale: the wait was armed at 4 and finds 5.
    m_waits.fireAll();

    // A timer that expires after another cancel went out does nothing.
    ++order->m_nCancelCount;
    drain();
    EXPECT_EQ(5, order->m_nCancelCount);
    EXPECT_EQ(4u, cancels.got.size());

    // With ten cancels counted the next is the eleventh, and the order's own 5 seconds no longer
    // set the wait. The clock has not moved since the last cancel, so the whole 30000 is armed.
    order->m_nCancelCount = 10;
    order->m_dCancelDelay = 5;
    cancel(order, cancels);
    EXPECT_EQ((std::vector<int64_t>{30000}), m_waits.armed()) << "from the eleventh on";
}

TEST_F(TaskOrders, ACancelBeforeTheReplyGoesOutOnceTheReplyBringsTheReference) {
    // Holding the reply keeps the order without a reference, the state in which a cancel has to
    // wait.
    m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::Held);
    const auto order = sampleBuy();
    Outcomes placed, cancelled;
    place(order, placed);
    cancel(order, cancelled);
    EXPECT_TRUE(cancelled.got.empty()) << "nothing until the reply";
    EXPECT_EQ(0, order->m_nCancelCount);

    // The mode goes back to inline before the release, because the waiting cancel is sent while
    // the reply is handled and its own answer would otherwise be held too.
    m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::Inline);
    EXPECT_EQ(1u, m_primitive->releaseHeldReplies());
    drain();
    EXPECT_EQ(1, order->m_nCancelCount);
    ASSERT_EQ(1u, cancelled.got.size());
    EXPECT_TRUE(cancelled.got[0].second.isSuccess()) << cancelled.got[0].second.errorMsg();
    // A successful cancel hands its callback the order detail with the new status, not the order
    // that was passed in.
    const auto detail = boost::dynamic_pointer_cast<COrderDetailV2>(cancelled.got[0].first);
    ASSERT_TRUE(detail);
    EXPECT_EQ(ENTRUST_STATUS_54, detail->m_eOrderStatus);
}

TEST_F(TaskOrders, ACancelWaitingForARejectedOrderIsToldThereIsNoWorkingOrder) {
    m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::Held);
    // The scripted failure is held as well, so the cancel below is asked while the order's fate is
    // still open.
    m_primitive->scriptNextReply(utils::KDError(12345, "refused"), nullptr);
    const auto order = sampleBuy();
    Outcomes placed, cancelled;
    place(order, placed);
    cancel(order, cancelled);
    m_primitive->releaseHeldReplies();
    drain();
    ASSERT_EQ(1u, cancelled.got.size());
    // The error 12345 sets no complete time, so it is the failed reply that ends the waiting
    // cancel, not an order already marked as over.
    EXPECT_EQ(utils::KDError(-1, "未找到委托或委托已终止"), cancelled.got[0].second);
    EXPECT_EQ(0, order->m_nCancelCount) << "the cancel never went out";
}

// A reply that came without the broker's references (a host error that leaves the order open, an
// accepted reply without order reference) brings none later: a cancel asked afterwards, by the
// caller or by stop, goes out at once and is answered, instead of waiting for good.
TEST_F(TaskOrders, ACancelAfterAReplyWithoutReferencesGoesOutAndIsAnswered) {
    // The reply is accepted and has an item, so the missing order reference is all that sets it
    // apart from a usual one.
    auto noReference = resp(boost::make_shared<StockOrderResp>());
    noReference->m_strOrderRef.clear();
    const struct {
        const char* name;
        utils::KDError error;
        boost::shared_ptr<IData> reply;
    } cases[] = {
        {"host error that leaves the order open", {12345, "busy"}, nullptr},
        {"accepted without order reference", {}, noReference},
    };
    for (const auto& c : cases) {
        // Both ways of cancelling get a new task and order, so the count of 1 comes from that one
        // cancel.
        for (const bool byStop : {false, true}) {
            const auto task = makeTask(TASK_STATUS_RUNNING);
            attachLogic(task);
            const auto order = sampleBuy();
            // The script stands in for the order's reply only. The cancel goes to the counter
            // itself, which never saw the order and answers that it has no working one.
            m_primitive->scriptNextReply(c.error, c.reply);
            Outcomes placed, cancelled;
            onStrand([&] { task->order_async(order, placed.callback()); });
            ASSERT_EQ(1u, placed.got.size()) << c.name;
            onStrand([&] {
                if (byStop)
                    task->stop();
                else
                    task->cancel_async(order, cancelled.callback());
            });
            EXPECT_EQ(1, order->m_nCancelCount) << c.name << (byStop ? ", by stop" : "");
            // stop takes no callback, so for it the raised count is the only sign that the cancel
            // went out.
            if (!byStop) {
                ASSERT_EQ(1u, cancelled.got.size()) << c.name;
                EXPECT_EQ(host::COUNTER_NO_WORKING_ORDER, cancelled.got[0].second.errorID()) << c.name;
            }
        }
    }
}

TEST_F(TaskOrders, CancelOfAnUnknownKeyFailsWithTheErrorLine) {
    utils::ScopedLogCapture log;
    utils::KDError error;
    // This form answers at once by its return value and the error argument, so no strand or drain
    // is needed.
    EXPECT_FALSE(m_task->cancel("nokey", error));
    EXPECT_EQ(utils::KDError(-1, "未找到委托或委托已终止"), error);
    const auto lines = log.matching("no order key or over");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(utils::LOG_ERROR, lines[0].level);
    EXPECT_EQ("[kdservice::TaskImp::cancel] [task|3____7] no order key or over, nokey", lines[0].text);
}

TEST_F(TaskOrders, StopCancelsTheUnfinishedOrdersButThoseTheBrokerWillNotWork) {
    for (const int optType : {0, 1}) {
        // No logic is attached, so cancelling the open orders is the work of the task itself.
        const auto task = makeTask(TASK_STATUS_RUNNING);
        task->setTaskOptType(ETaskOptType(optType));
        std::vector<boost::shared_ptr<COrderInfo>> orders;
        Outcomes outcomes;
        for (int i = 0; i < 4; ++i) {
            orders.push_back(sampleBuy());
            onStrand([&] { task->order_async(orders.back(), outcomes.callback()); });
        }
        // All four orders were accepted. Three are now altered by hand, two by an error id and one
        // by a complete time, and each mark alone is enough for stop to pass the order over.
        orders[1]->m_nErrorId = 100500;
        orders[2]->m_nErrorId = 100015;
        orders[3]->m_dCompleteTime = 1;
        onStrand([&] { task->stop(); });
        // With option type 0 only the untouched first order is cancelled; with type 1 stop leaves
        // even that one working.
        const std::vector<int> expected = optType == 0 ? std::vector<int>{1, 0, 0, 0} : std::vector<int>{0, 0, 0, 0};
        std::vector<int> counts;
        for (const auto& order : orders) counts.push_back(order->m_nCancelCount);
        EXPECT_EQ(expected, counts) << "option type " << optType;
    }
}

}  // namespace
}  // namespace kdservice
