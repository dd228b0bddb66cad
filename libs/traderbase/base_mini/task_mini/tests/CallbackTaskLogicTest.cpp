/*
 * Checks how the callback task logic starts, stops and refuses work, with a recording driver in
 * place of a real one. A run only posts the start to the strand, and drain lets it happen; the
 * driver's init then receives a copy of the parameters. Orders and updates are turned down,
 * whether they reach the logic directly or through its task.
 */
#include "TaskFixture.h"

#include "calgorithmtrade/CTrade.h"
#include "taskcenter/CallbackTaskLogic.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace kdservice {
namespace {

// A driver that records each start: the parameters it was handed and the task's log tag then.
class RecordingTrade : public CTrade {
public:
    RecordingTrade() : CTrade(532, TRADE_TYPE_ALGORITHM) {}
    // Only records and does not call the base, so no trading begins; the size of the list is the
    // number of starts.
    void init(const boost::shared_ptr<CCodeOrderParamList>& params) override {
        handed.push_back(params);
        // Read during the start, because a task bound to the trade only afterwards would go
        // unnoticed if the tag were read later.
        tags.push_back(logTag());
    }
    std::vector<boost::shared_ptr<CCodeOrderParamList>> handed;
    std::vector<std::string> tags;
};

class CallbackLogic : public TaskFixture {
protected:
    void SetUp() override {
        // Leaves the set-up at once if the base failed, since the lines below need its strand and
        // parameters.
        ASSERT_NO_FATAL_FAILURE(TaskFixture::SetUp());
        m_task = makeTask(TASK_STATUS_RUNNING, 1, 0, {orderParam("SH", "600000", 1000)});
        m_logic = boost::make_shared<CallbackTaskLogic>(m_strand, m_task->getTaskDetail());
        m_logic->setParam(*m_task->getTaskDetail());
        m_logic->setTaskImp(m_task);
        m_logic->setTrade(m_trade);
        m_task->setTaskLogic(m_logic);
    }
    boost::shared_ptr<TaskImp> m_task;
    boost::shared_ptr<CallbackTaskLogic> m_logic;
    // The test keeps its own reference, so the records stay readable after the logic has been
    // given another trade or none.
    boost::shared_ptr<RecordingTrade> m_trade = boost::make_shared<RecordingTrade>();
};

TEST_F(CallbackLogic, RunStartsTheTradeLaterAndOnlyOnceWhileRunning) {
    m_logic->run();
    // Comes while the first start is still queued, and must not queue a second one.
    m_logic->run();
    EXPECT_TRUE(m_trade->handed.empty()) << "started on the strand, not in run";
    drain();
    ASSERT_EQ(1u, m_trade->handed.size());
    EXPECT_EQ(m_task->logTag(), m_trade->tags[0]) << "the trade knows its task when it starts";

    m_logic->stop();
    EXPECT_FALSE(m_logic->isRunning());
    m_logic->run();
    drain();
    ASSERT_EQ(2u, m_trade->handed.size()) << "a stopped logic starts its trade again";
    // Pointers are compared here; the volume below shows that the second copy is still complete
    // after the first was handed out.
    EXPECT_NE(m_trade->handed[0], m_trade->handed[1]) << "each start gets its own copy";
    ASSERT_EQ(1u, m_trade->handed[1]->m_params.size());
    EXPECT_EQ(1000, m_trade->handed[1]->m_params[0]->m_nVolume);
}

TEST_F(CallbackLogic, RunInstantlyStartsTheTradeAtOnce) {
    m_logic->runInstantly();
    EXPECT_EQ(1u, m_trade->handed.size());
    // The logic already counts as running, so neither this call nor the posted variant may start
    // the trade again.
    m_logic->runInstantly();
    m_logic->run();
    drain();
    EXPECT_EQ(1u, m_trade->handed.size());
}

TEST_F(CallbackLogic, AStopBeforeThePostedStartKeepsTheTradeIdle) {
    m_logic->run();
    // The start is already queued at this point, so it must come to nothing when drain reaches it.
    m_logic->stop();
    drain();
    EXPECT_TRUE(m_trade->handed.empty());
}

TEST_F(CallbackLogic, ALogicWithoutTradeOnlyRuns) {
    // The recording trade is detached but still held by the test, which can therefore check that
    // nothing reached it.
    m_logic->setTrade(nullptr);
    m_logic->run();
    drain();
    EXPECT_TRUE(m_logic->isRunning());
    EXPECT_TRUE(m_trade->handed.empty());
}

// The logic sends nothing itself, and says so: the task reports the order as not taken.
TEST_F(CallbackLogic, AnOrderIsRefusedWithoutCallingBack) {
    bool called = false;
    const TaskImp::OrderCallback callback = [&](boost::shared_ptr<IData>, const utils::KDError&) { called = true; };
    utils::KDError direct;
    EXPECT_FALSE(m_logic->order(sampleBuy(), callback, direct));
    EXPECT_EQ(CallbackTaskLogic::ERROR_LOGIC_PLACES_NO_ORDERS, direct.errorID());
    EXPECT_EQ("this task logic places no orders itself", direct.errorMsg());
    utils::KDError throughTask;
    EXPECT_FALSE(m_task->order(sampleBuy(), callback, throughTask));
    // The task hands on the logic's own error unchanged instead of reporting one of its own.
    EXPECT_EQ(direct, throughTask);
    // A callback posted to the strand would run here, so the check below also covers a late call.
    drain();
    EXPECT_FALSE(called);
    EXPECT_TRUE(m_counter->orders("sample_account").empty());
}

TEST_F(CallbackLogic, AnUpdateIsNotTaken) {
    std::string message = "before";
    EXPECT_FALSE(m_logic->update(TASK_STATUS_PAUSED, "a", "b", message));
    // The text passed in must stay as it was, as a refused update has nothing to say.
    EXPECT_EQ("before", message);
    EXPECT_FALSE(m_task->update(TASK_STATUS_PAUSED, "a", "b", message));
}

}  // namespace
}  // namespace kdservice
