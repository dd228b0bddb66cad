#include "TaskFixture.h"

#include "commontradefunc/CommonTradeFunc.h"
#include "corerecs/TradePushes.h"
#include "recordhub/DataCenter.h"

#include "utils/LogCapture.h"

#include <climits>
#include <cstdlib>

namespace kdservice {
namespace {

// What a task published to one subscription.
struct Published {
    std::vector<boost::shared_ptr<IData>> records;
    TaskImp::DataCallback callback() {
        return [this](boost::shared_ptr<IData> record) { records.push_back(record); };
    }
};

int64_t numberOf(const boost::shared_ptr<COrderInfo>& order) {
    return std::strtoll(order->m_zuTag->m_strOrderNumber.c_str(), nullptr, 10);
}

boost::shared_ptr<COrderDetailV2> orderPush(const boost::shared_ptr<COrderInfo>& order, int status, int traded = 0) {
    auto push = boost::make_shared<COrderDetailV2>();
    push->m_taskTag = boost::make_shared<CTaskTag>();
    push->m_taskTag->m_nOrderNumber = numberOf(order);
    push->m_eOrderStatus = EEntrustStatus(status);
    push->m_nMarketType = 0;  // SH
    push->m_strCode = "600000";
    push->m_nVolumeTotalOriginal = order->m_nVolume;
    push->m_nVolumeTraded = traded;
    push->m_strOrderSysID = "S1";
    return push;
}

template <class Error>
boost::shared_ptr<Error> errorPush(const boost::shared_ptr<COrderInfo>& order, int id, const std::string& text) {
    auto push = boost::make_shared<Error>();
    push->m_nErrorId = id;
    push->m_strErrorMsg = text;
    push->m_zuTag = boost::make_shared<CZuOrderTag>();
    push->m_zuTag->m_strOrderNumber = order->m_zuTag->m_strOrderNumber;
    push->m_zuTag->m_strLocalInfo = "pushed local info";
    return push;
}

class TaskPushes : public TaskFixture {
protected:
    // A running task of the tag type with its parameters and the logic attached.
    boost::shared_ptr<TaskImp> runningTask(int tagType = 0, std::vector<boost::shared_ptr<CCodeOrderParam>> params = {}) {
        auto task = makeTask(TASK_STATUS_RUNNING, tagType, 0, std::move(params));
        attachLogic(task);
        return task;
    }
    // An order of the task accepted at the counter (replies inline).
    boost::shared_ptr<COrderInfo> place(const boost::shared_ptr<TaskImp>& task, int volume = 100) {
        const auto order = sampleBuy(volume);
        onStrand([&] { task->order_async(order, TaskImp::OrderCallback()); });
        EXPECT_EQ(0, order->m_nErrorId) << order->m_strErrorMsg;
        return order;
    }
    size_t savedCount(const boost::shared_ptr<COrderInfo>& order) {
        size_t count = 0;
        for (const auto& saved : m_taskCenter->savedOrders()) count += saved.second == order;
        return count;
    }
};

// The parameter text of an order push on a task of tag type 4 and kind 0, by the order's error
// text, the push status and the task's re-dispatch flag.
TEST_F(TaskPushes, ParameterTextOfAnOrderPush) {
    const struct {
        int status;
        std::string errorText;
        bool redispatch;
        std::string expected;
    } cases[] = {
        {56, "", false, "已完成"},
        {56, "柜台拒绝", false, "柜台拒绝"},
        {55, "", false, "部成"},
        {55, "", true, "补单委托量：300，状态：部成"},
        {56, "", true, "已完成"},
    };
    for (const auto& c : cases) {
        const auto param = orderParam("SH", "600000", 300);
        const auto task = runningTask(4, {param});
        task->getTaskDetail()->m_pOrderTag->m_bUndealtDispatched = c.redispatch;
        const auto order = place(task, 300);
        order->m_strErrorMsg = c.errorText;
        onStrand([&] { task->onOrder(orderPush(order, c.status, 100)); });
        EXPECT_EQ(c.expected, task->getTaskDetail()->m_mapParamInfo[param->getKey()])
            << c.status << " " << c.errorText << " " << c.redispatch;
    }
}

// Tasks of another type or kind keep no parameter text.
TEST_F(TaskPushes, OtherTaskTypesKeepNoParameterText) {
    const auto param = orderParam("SH", "600000", 300);
    const auto task = runningTask(0, {param});
    const auto order = place(task, 300);
    onStrand([&] { task->onOrder(orderPush(order, 56, 300)); });
    EXPECT_TRUE(task->getTaskDetail()->m_mapParamInfo.empty());
}

// An ordinary order's dealt volume follows the pushes but never falls; the exchange's id reaches
// the order tag; status 57 marks the order as junk.
TEST_F(TaskPushes, DealtVolumeNeverFallsAndJunkIsMarked) {
    const auto task = runningTask();
    const auto order = place(task, 300);
    Published published;
    task->subscribe(539, published.callback());
    onStrand([&] { task->onOrder(orderPush(order, 55, 200)); });
    onStrand([&] { task->onOrder(orderPush(order, 55, 100)); });
    EXPECT_EQ(200, order->m_nDealtVolume);
    EXPECT_EQ("S1", order->m_orderTag->m_strOrderSysID);
    EXPECT_DOUBLE_EQ(0, order->m_dCompleteTime) << "a partly filled order works on";
    EXPECT_EQ(2u, published.records.size());
    EXPECT_EQ(order, published.records.back());
    EXPECT_EQ(3u, savedCount(order)) << "saved when placed and after each push";

    onStrand([&] { task->onOrder(orderPush(order, 57, 0)); });
    EXPECT_EQ(100015, order->m_nErrorId);
    EXPECT_EQ(200, order->m_nDealtVolume);
    EXPECT_NE(0, order->m_dCompleteTime) << "57 is final";
}

// An order of a special kind counts as wholly dealt and finished with any push but a junk one
// (57, 255), which leaves it dealt 0.
TEST_F(TaskPushes, SpecialKindOrdersAreDealtWholeUnlessJunk) {
    const ScopedSpecialKind special;
    const struct {
        int status;
        int dealt;
    } cases[] = {{50, 300}, {55, 300}, {255, 0}, {57, 0}};
    for (const auto& c : cases) {
        const auto task = runningTask();
        const auto order = place(task, 300);
        onStrand([&] { task->onOrder(orderPush(order, c.status, 100)); });
        EXPECT_EQ(c.dealt, order->m_nDealtVolume) << c.status;
        EXPECT_NE(0, order->m_dCompleteTime) << c.status;
    }
}

// A push for an order the task does not know, or without its tag, changes and publishes nothing.
TEST_F(TaskPushes, PushesForUnknownOrdersAreDropped) {
    const auto task = runningTask();
    const auto order = place(task, 300);
    Published published;
    task->subscribe(539, published.callback());
    task->subscribe(557, published.callback());
    const size_t saved = m_taskCenter->savedOrders().size();
    auto unknown = orderPush(order, 56, 300);
    unknown->m_taskTag->m_nOrderNumber += 1;
    auto untagged = orderPush(order, 56, 300);
    untagged->m_taskTag.reset();
    auto otherError = errorPush<COrderError>(order, 1, "x");
    otherError->m_zuTag->m_strOrderNumber = "12";
    onStrand([&] {
        task->onOrder(unknown);
        task->onOrder(untagged);
        task->onOrderError(otherError);
        task->onOrderError(errorPush<CCancelError>(order, 1, "not an order error"));
        task->onCancelError(errorPush<COrderError>(order, 1, "not a cancel error"));
        task->onExchangeStatus(orderPush(order, 56));
    });
    EXPECT_EQ(0, order->m_nDealtVolume);
    EXPECT_EQ(0, order->m_nErrorId);
    EXPECT_TRUE(published.records.empty());
    EXPECT_EQ(saved, m_taskCenter->savedOrders().size());
}

// A task that completes by auto-run once its dealt volume reaches the parameters' volume; the
// total is summed in 64 bits, so volumes whose 32-bit sum wraps do not complete it early.
TEST_F(TaskPushes, CompletionByVolumeComparesIn64Bits) {
    const struct {
        std::vector<int64_t> volumes;
        int expected;
    } cases[] = {
        {{100}, TASK_STATUS_COMPLETED},
        {{1500000000, 1500000000}, TASK_STATUS_RUNNING},  // 3e9: as 32 bits, below 0
        {{100, 1}, TASK_STATUS_RUNNING},
    };
    for (const auto& c : cases) {
        std::vector<boost::shared_ptr<CCodeOrderParam>> params;
        for (const int64_t volume : c.volumes) params.push_back(orderParam("SH", "600000", volume));
        params.front()->m_bAutoRun = true;
        const auto task = makeTask(TASK_STATUS_CREATED, 0, 0, params);
        attachLogic(task);
        task->dispatch(opRecord(TASK_OP_RUN, "u"));
        drain();
        const auto order = place(task, 100);
        onStrand([&] { task->onOrder(orderPush(order, 56, 100)); });
        EXPECT_EQ(c.expected, task->status()) << c.volumes.size() << " " << c.volumes.front();
    }
}

// A paused task without subscribers and without working orders ends on a cancelled order; with a
// subscriber (an algorithmic trade) it stays paused.
TEST_F(TaskPushes, PausedTaskEndsOnACancelledOrderOnlyWithoutSubscribers) {
    for (const bool subscribed : {false, true}) {
        const auto task = runningTask();
        const auto order = place(task, 300);
        Published published;
        if (subscribed) task->subscribe(570, published.callback());
        task->getTaskDetail()->m_eStatus = TASK_STATUS_PAUSED;
        onStrand([&] { task->onOrder(orderPush(order, 53, 100)); });
        if (subscribed) {
            EXPECT_EQ(TASK_STATUS_PAUSED, task->status());
        } else {
            EXPECT_EQ(TASK_STATUS_STOPPED, task->status());
            EXPECT_EQ("任务结束, 部分委托未全部完成", task->getTaskDetail()->m_strMsg);
        }
    }
}

// An order error stamps the order's finish time when its id is fatal for the account's platform or
// means that the order was never sent, and the task goes on (its driver decides whether to end it);
// either way the order takes the pushed id, text and local information, is published and saved. The
// counter took these orders: they count as sent whatever error they carry.
TEST_F(TaskPushes, OrderErrorsStampFatalAndNeverSentOnes) {
    const auto fatal = CCommonTradeFunc::s_mTradeFatalErrors;
    const auto notSent = CCommonTradeFunc::s_mZuNotSentOrderErrors;
    CCommonTradeFunc::s_mTradeFatalErrors = {{0, {{300005, "not enough funds"}}}, {1, {{300004, "bad price"}}}};
    CCommonTradeFunc::s_mZuNotSentOrderErrors = {{300008, "the counter's book could not be written"}};
    const struct {
        int id;
        bool final;
        int sent;
    } cases[] = {{300005, true, 1}, {300004, false, 1}, {300008, true, 1}};
    for (const auto& c : cases) {
        const auto task = runningTask();
        const auto order = place(task, 300);
        Published published;
        task->subscribe(539, published.callback());
        const size_t saved = savedCount(order);
        onStrand([&] { task->onOrderError(errorPush<COrderError>(order, c.id, "refused")); });
        EXPECT_EQ(c.id, order->m_nErrorId);
        EXPECT_EQ("refused", order->m_strErrorMsg);
        EXPECT_EQ("pushed local info", order->m_zuTag->m_strLocalInfo);
        EXPECT_EQ(c.final, order->m_dCompleteTime != 0) << c.id << " on platform 0";
        EXPECT_EQ(c.sent, CCommonTradeFunc::getOrderCount({{order->getHashKey(0), order}})) << c.id;
        EXPECT_EQ(TASK_STATUS_RUNNING, task->status()) << c.id;
        ASSERT_EQ(1u, published.records.size());
        EXPECT_EQ(order, published.records[0]);
        EXPECT_EQ(saved + 1, savedCount(order));
    }
    CCommonTradeFunc::s_mTradeFatalErrors = fatal;
    CCommonTradeFunc::s_mZuNotSentOrderErrors = notSent;
}

// A cancel error publishes the error itself and reports the task, without saving the order.
TEST_F(TaskPushes, CancelErrorsPublishTheErrorAndReport) {
    const auto task = runningTask();
    const auto order = place(task, 300);
    Published orders, cancels;
    task->subscribe(539, orders.callback());
    task->subscribe(557, cancels.callback());
    const size_t saved = savedCount(order);
    const size_t reported = reports().size();
    const auto push = errorPush<CCancelError>(order, 300007, "order has finished");
    onStrand([&] { task->onCancelError(push); });
    EXPECT_EQ(300007, order->m_nErrorId);
    EXPECT_EQ("order has finished", order->m_strErrorMsg);
    EXPECT_TRUE(orders.records.empty());
    ASSERT_EQ(1u, cancels.records.size());
    EXPECT_EQ(push, cancels.records[0]);
    EXPECT_EQ(saved, savedCount(order));
    EXPECT_EQ(reported + 1, reports().size());
    EXPECT_DOUBLE_EQ(0, order->m_dCompleteTime);
}

// A deal push brings the order up to the account's deals and saves it; for an account without
// account data it still publishes and reports, but neither saves nor counts.
TEST_F(TaskPushes, DealPushesFollowTheAccountsDeals) {
    const auto task = runningTask();
    const auto order = place(task, 300);
    Published published;
    task->subscribe(539, published.callback());
    auto deal = boost::make_shared<CDealDetailV2>();
    deal->m_taskTag = boost::make_shared<CTaskTag>();
    deal->m_taskTag->m_nOrderNumber = numberOf(order);
    deal->m_strTradeID = "T1";
    deal->m_nVolume = 120;
    deal->m_dAmount = 1242;
    const auto data = DataCenter::instance()->checkAccount(order->m_accountInfo->getHashKey(0));
    ASSERT_TRUE(data);
    data->putData(deal);
    const size_t saved = savedCount(order);
    onStrand([&] { task->onDeal(deal); });
    EXPECT_EQ(120, order->m_nDealtVolume);
    EXPECT_EQ(saved + 1, savedCount(order));
    EXPECT_EQ(120, reports().back()->m_nBusinessNum);

    order->m_accountInfo = sampleAccount("nobody");
    deal->m_nVolume = 300;
    const size_t reported = reports().size();
    onStrand([&] { task->onDeal(deal); });
    EXPECT_EQ(120, order->m_nDealtVolume);
    EXPECT_EQ(saved + 1, savedCount(order));
    EXPECT_EQ(2u, published.records.size());
    EXPECT_EQ(reported + 1, reports().size());
}

// Subscriptions: one per call (twice is twice), in order, on the strand; exchange statuses reach
// subscribers of 570 only; a type without subscribers publishes nothing.
TEST_F(TaskPushes, SubscriptionsAreCalledPerRegistration) {
    const auto task = runningTask();
    const auto order = place(task, 300);
    std::vector<std::string> calls;
    const TaskImp::DataCallback first = [&](boost::shared_ptr<IData>) { calls.push_back("first"); };
    task->subscribe(539, first);
    task->subscribe(539, first);
    task->subscribe(539, [&](boost::shared_ptr<IData>) { calls.push_back("second"); });
    task->subscribe(570, [&](boost::shared_ptr<IData> record) { calls.push_back(std::to_string(record->getBaseId())); });
    task->subscribe(539, TaskImp::DataCallback());
    onStrand([&] { task->onOrder(orderPush(order, 55, 10)); });
    EXPECT_EQ((std::vector<std::string>{"first", "first", "second"}), calls);
    calls.clear();
    onStrand([&] { task->onExchangeStatus(boost::make_shared<CExchangeStatus>()); });
    EXPECT_EQ((std::vector<std::string>{"570"}), calls);
    calls.clear();
    // Outside the strand the callbacks are posted there.
    task->onExchangeStatus(boost::make_shared<CExchangeStatus>());
    EXPECT_TRUE(calls.empty());
    drain();
    EXPECT_EQ((std::vector<std::string>{"570"}), calls);
}

}  // namespace
}  // namespace kdservice
