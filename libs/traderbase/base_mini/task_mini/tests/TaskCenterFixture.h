#pragma once
// A task centre in the locator over the task fixture's host (data centre, quote feed, counter). Its
// tasks run on the strand "tasks" of the process-wide RPC engine, started once for the test run.
#include "TaskAtTheCounter.h"

#include "taskcenter/TaskCenter.h"

#include "net/RPCEngine.h"
#include "utils/Singleton.h"

#include <boost/make_shared.hpp>

#include <climits>
#include <mutex>
#include <string>

namespace kdservice {

// The centre's queues, for its tests.
class InspectableTaskCenter : public TaskCenter {
public:
    using TaskCenter::TaskCenter;
    using TaskCenter::m_pendingTasks;
    using TaskCenter::m_pendingTaskMutex;
    using TaskCenter::m_pendingOrders;
    using TaskCenter::m_pendingOrderMutex;
    using TaskCenter::m_saveTimer;
};

class TaskCenterFixture : public TaskFixture {
protected:
    void SetUp() override {
        static std::once_flag started;
        std::call_once(started, [] { utils::CSingletonT<net::RPCEngine>::instance()->init(net::NetSettings{}); });
        ASSERT_NO_FATAL_FAILURE(TaskFixture::SetUp());
        m_tasks = utils::CSingletonT<net::RPCEngine>::instance()->getStrand("tasks");
        m_centre = boost::make_shared<InspectableTaskCenter>();
        TraderCenter::instance()->setTaskCenter(m_centre);
    }
    void TearDown() override {
        // No centre when the set-up stopped at a sample it could not read.
        if (m_centre) clearCentre();
        // The tasks outlive the test on the engine's strand: their later reports do not reach it.
        m_dataCenter->setTaskReportObserver({});
        TaskFixture::TearDown();
    }
    // The centre's subscriptions hold the centre (and through it its tasks): clear drops them. The
    // counter's replies and the strand are waited for before, and the pauses and reports of the
    // clear after: then none of its tasks runs, and the locator's task centre may be replaced.
    void clearCentre() {
        m_primitive->waitUntilReplied();
        settle();
        m_centre->clear();
        settle();  // the pauses of clear
        settle();  // their reports
    }
    // Returns once everything posted to the strand "tasks" before has run.
    void settle() {
        std::promise<void> done;
        m_tasks->post([&] { done.set_value(); });
        done.get_future().wait();
    }

    static boost::shared_ptr<CZuOrderTag> tagOf(int groupId, int orderType, int taskId = INT_MAX) {
        auto tag = boost::make_shared<CZuOrderTag>();
        tag->m_nGroupId = groupId;
        tag->m_nOrderType = orderType;
        tag->m_nTaskId = taskId;
        tag->m_nCommandId = 7;
        return tag;
    }
    // One parameter of 1000 shares of 600000.SH for the account.
    static CCodeOrderParamList paramsOf(const std::string& accountId) {
        CCodeOrderParamList params;
        auto param = orderParam("SH", "600000", 1000);
        param->m_accountInfo = sampleAccount(accountId);
        param->m_eOperationType = OPT_BUY;
        params.m_params.push_back(param);
        return params;
    }
    // A task of the group through createTask; a task id of 0 or more is the tag's, kept.
    boost::shared_ptr<TaskImp> create(int groupId, int orderType, int taskId = -1,
                                      const std::string& accountId = "sample_account") {
        auto params = paramsOf(accountId);
        return m_centre->createTask("", tagOf(groupId, orderType, taskId < 0 ? INT_MAX : taskId), params,
                                    ESCRIPT_RUN_TYPE(0), taskId >= 0);
    }
    // Runs the operation on the task and checks the status it left. The status turns before the
    // operation's text, save, report and logic calls are done: the wait is for the strand to pass it.
    void operate(const boost::shared_ptr<TaskImp>& task, int operation, int status) {
        task->dispatch(opRecord(operation, "u"));
        settle();
        ASSERT_EQ(status, task->status());
    }

    boost::shared_ptr<InspectableTaskCenter> m_centre;  // made once the engine runs
    boost::shared_ptr<BaseTask::Strand> m_tasks;
};

}  // namespace kdservice
