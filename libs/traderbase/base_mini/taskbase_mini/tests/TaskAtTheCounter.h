#pragma once
// The fixture of tasks at the host's broker counter, shared by the task libraries' end-to-end tests.
#include "TaskFixture.h"

#include "net/RPCEngine.h"

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace kdservice {

// Polls the condition every millisecond for up to 10 seconds.
inline bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Task runs on the engine's strand "tasks" against the counter, which fills on the quote feed and
// pushes through the data centre; the recording task centre routes the pushes, as the task centre
// does. The buy of 100000 takes 71700 at 10.36 on the first snapshot and the rest at 10.37 on the
// second.
class TaskAtTheCounter : public TaskFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TaskFixture::SetUp());
        host::CounterSample sample;
        std::string error;
        ASSERT_TRUE(host::readCounterSample("../samples/counter", sample, error)) << error;
        auto rich = sample.accounts.front();
        rich.account.id = "rich_account";
        rich.account.funds = 2000000;
        sample.accounts.push_back(rich);
        m_primitive->openAccounts(sample);
        m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::OwnThread);
        m_engine.init(net::NetSettings{});
        m_strand = m_engine.getStrand("tasks");
    }
    void TearDown() override {
        m_taskCenter->unroute();
        // No primitive when the set-up stopped at a sample it could not read.
        if (m_primitive) m_primitive->waitUntilReplied();
        m_engine.stop();
        TaskFixture::TearDown();
    }
    // Attaches a logic to a task before it runs.
    using LogicAttacher = std::function<void(const boost::shared_ptr<TaskImp>&)>;

    // A task of one auto-run parameter (by default of 100000), with its logic (a RecordingLogic
    // unless `attach` gives another), routed and run.
    boost::shared_ptr<TaskImp> runningTask(boost::shared_ptr<CCodeOrderParam> param = nullptr, int tagType = 0,
                                           const LogicAttacher& attach = {}) {
        if (!param) param = orderParam("SH", "600000", 100000);
        param->m_bAutoRun = true;
        const auto task = makeTask(TASK_STATUS_CREATED, tagType, 0, {param});
        if (attach)
            attach(task);
        else
            attachLogic(task);
        m_taskCenter->route(*m_dataCenter, sampleAccount("rich_account")->getKey(), task, m_strand);
        task->dispatch(opRecord(TASK_OP_RUN, "u"));
        EXPECT_TRUE(waitFor([this] { return !reports().empty() && reports().back()->m_eStatus == TASK_STATUS_RUNNING; }));
        return task;
    }
    // A buy of 600000.SH for the rich account at the upper limit, which the counter fills whole.
    boost::shared_ptr<CCodeOrderParam> upperLimitBuy(int64_t volume) {
        auto param = orderParam("SH", "600000", volume);
        param->m_accountInfo = sampleAccount("rich_account");
        param->m_eOperationType = OPT_BUY;
        param->m_ePriceType = PRTP_FIX;
        param->m_dPrice = m_feed->instrument()->m_dUpStopPrice;
        return param;
    }
    // Runs fn on the engine's strand and waits for it.
    void onEngine(const std::function<void()>& fn) {
        std::promise<void> done;
        m_strand->post([&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }
    // Publishes the next snapshot and waits until the counter's pushes reached the strand.
    void nextQuote() {
        ASSERT_TRUE(m_feed->publishNext());
        m_feed->waitUntilIdle();
        m_primitive->waitUntilReplied();
        onEngine([] {});
    }
    static int dealtOf(const boost::shared_ptr<COrderInfo>& order) {
        IData::Lock lock(*order);
        return order->m_nDealtVolume;
    }

    net::RPCEngine m_engine;
};

}  // namespace kdservice
