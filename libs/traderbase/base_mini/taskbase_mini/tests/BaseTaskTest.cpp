/*
 * Drives tasks from status to status by dispatching operation records, and checks the traces they
 * leave on the task detail, in the reports, in the task centre's saved tasks and in the log. A
 * dispatch only queues its record; the change happens when drain runs the strand, so results are
 * read after a drain. The first test fixes the whole table of statuses and operations, and the
 * others cover the message texts, the end times, the dealt volume and the waking of an attached
 * logic.
 */
#include "TaskFixture.h"

#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <climits>
#include <map>

namespace kdservice {
namespace {

using BaseTaskStatus = TaskFixture;

// The status a task reaches by each operation from each status; absent pairs are refused.
TEST_F(BaseTaskStatus, EveryStatusAndOperationFollowTheMatrix) {
    const int R = -1;  // refused
    // The outer key is the status before, and each inner pair holds an operation code and the
    // status after it. Row 3 with {5, 4} says that a pause takes 3 to 4, and row 4 with {6, 3}
    // says that a resume brings it back. A pair such as {3, 8} in row 8 is accepted although the
    // status stays the same, so it still has to leave a record and a report.
    const std::map<int, std::map<int, int>> matrix = {
        //       run       stop      exception  pause     resume    drop      complete
        {0, {{2, 3}, {3, 8}, {4, 10}, {5, R}, {6, R}, {7, R}, {9, 7}}},
        {1, {{2, 3}, {3, 8}, {4, 10}, {5, R}, {6, R}, {7, R}, {9, 7}}},
        {2, {{2, R}, {3, R}, {4, R}, {5, R}, {6, R}, {7, R}, {9, 7}}},
        {3, {{2, 3}, {3, 8}, {4, 10}, {5, 4}, {6, R}, {7, R}, {9, 7}}},
        {4, {{2, 3}, {3, 8}, {4, 10}, {5, R}, {6, 3}, {7, R}, {9, 7}}},
        {5, {{2, R}, {3, R}, {4, R}, {5, R}, {6, R}, {7, R}, {9, 7}}},
        {6, {{2, R}, {3, R}, {4, R}, {5, R}, {6, R}, {7, R}, {9, 7}}},
        {7, {{2, R}, {3, R}, {4, R}, {5, R}, {6, R}, {7, 11}, {9, R}}},
        {8, {{2, R}, {3, 8}, {4, R}, {5, R}, {6, R}, {7, 11}, {9, 7}}},
        {9, {{2, R}, {3, R}, {4, R}, {5, R}, {6, R}, {7, R}, {9, 7}}},
        {10, {{2, R}, {3, R}, {4, R}, {5, R}, {6, R}, {7, 11}, {9, R}}},
        {11, {{2, R}, {3, R}, {4, R}, {5, R}, {6, R}, {7, R}, {9, 7}}},
    };
    for (const auto& row : matrix) {
        // The codes 0, 1, 8, 10 and -1 stand in no row, so the lookup fails and they are expected
        // to be refused from every status.
        for (int code : {2, 3, 4, 5, 6, 7, 9, 0, 1, 8, 10, -1}) {
            const auto found = row.second.find(code);
            const int expected = found == row.second.end() ? R : found->second;
            // A new task for each pair keeps the records, message and status of one operation from
            // reaching the next.
            const auto task = makeTask(row.first);
            const auto detail = task->getTaskDetail();
            // A marker text, by which a refusal can be seen to leave the message untouched.
            detail->m_strMsg = "before";
            utils::ScopedLogCapture log;
            task->dispatch(opRecord(code, "u1"));
            EXPECT_EQ(row.first, int(detail->m_eStatus)) << "dispatch runs later, on the strand";
            drain();
            const std::string where = "status " + std::to_string(row.first) + ", operation " + std::to_string(code);
            const auto refusals = log.matching("Failed to Operate task, m_eOperator: " + std::to_string(code));
            // A refusal may leave one warn line and nothing else: no new status, message,
            // operation record or report.
            if (expected == R) {
                EXPECT_EQ(row.first, int(detail->m_eStatus)) << where;
                EXPECT_EQ("before", detail->m_strMsg) << where;
                EXPECT_TRUE(detail->m_vOpRecords.empty()) << where;
                ASSERT_EQ(1u, refusals.size()) << where;
                EXPECT_EQ(utils::LOG_WARN, refusals[0].level) << where;
                EXPECT_TRUE(reports().empty()) << where;
            } else {
                EXPECT_EQ(expected, int(detail->m_eStatus)) << where;
                EXPECT_EQ(1u, detail->m_vOpRecords.size()) << where;
                EXPECT_TRUE(refusals.empty()) << where;
                // This has to be an ASSERT, since back() on an empty list in the next check would
                // be undefined behaviour.
                ASSERT_FALSE(reports().empty()) << where;
                EXPECT_EQ(expected, int(reports().back()->m_eStatus)) << where;
            }
            // The reports gather in the fixture across the loop. Without clearing them, those of
            // an accepted operation would fail the emptiness check of the next refused one.
            m_reports.clear();
        }
    }
}

TEST_F(BaseTaskStatus, PauseOfATaskNotRunningIsRefusedWithTheWarnLine) {
    const auto task = makeTask(TASK_STATUS_CREATED);
    // The detail is compared as its whole text, so that a change to any printed field shows up and
    // not just one to the status.
    const auto before = task->getTaskDetail()->toString();
    utils::ScopedLogCapture log;
    task->dispatch(opRecord(TASK_OP_PAUSE, "u1"));
    drain();
    const auto lines = log.matching("Failed to Operate task");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(utils::LOG_WARN, lines[0].level);
    EXPECT_EQ("[kdservice::BaseTask::doDispatch] [task|3____7] Failed to Operate task, m_eOperator: 5", lines[0].text);
    EXPECT_EQ(before, task->getTaskDetail()->toString());
    EXPECT_TRUE(m_taskCenter->savedTasks().empty());
}

TEST_F(BaseTaskStatus, MessagesNameTheUserOrTheReason) {
    // The last operation usually sets the text, but a completion after a drop keeps the drop's
    // message: run, stop, drop and complete pass through 3, 8, 11 and 7, and the text still names
    // the user who dropped the task.
    const struct {
        std::vector<std::pair<int, std::string>> operations;  // code and user, no message
        const char* message;
    } cases[] = {
        {{{TASK_OP_RUN, "u1"}}, "用户u1运行任务"},
        {{{TASK_OP_RUN, SYSTEM_USER}}, "系统运行任务"},
        {{{TASK_OP_RUN, "u1"}, {TASK_OP_PAUSE, "u2"}}, "用户u2暂停任务"},
        {{{TASK_OP_RUN, "u1"}, {TASK_OP_COMPLETE, SYSTEM_USER}}, "任务完成"},
        {{{TASK_OP_RUN, "u1"}, {TASK_OP_STOP, "u1"}, {TASK_OP_DROP, "u1"}, {TASK_OP_COMPLETE, "u1"}}, "用户u1放弃任务"},
    };
    for (const auto& c : cases) {
        const auto task = makeTask();
        // The records are queued together and drained once, so the cases also rely on their taking
        // effect in the order of dispatch.
        for (const auto& op : c.operations) task->dispatch(opRecord(op.first, op.second));
        drain();
        EXPECT_EQ(c.message, task->getTaskDetail()->m_strMsg);
    }
}

// The two records by which a logic ends its task: a stop by the system with a reason, then a
// completion by the system; a user's completion keeps the plain text.
TEST_F(BaseTaskStatus, SystemStopThenSystemCompleteCarryTheReason) {
    const auto task = makeTask(TASK_STATUS_RUNNING);
    const auto detail = task->getTaskDetail();
    task->dispatch(opRecord(TASK_OP_STOP, SYSTEM_USER, "R"));
    drain();
    EXPECT_EQ(TASK_STATUS_STOPPED, detail->m_eStatus);
    EXPECT_EQ("R", detail->m_strMsg);
    task->dispatch(opRecord(TASK_OP_COMPLETE, SYSTEM_USER));
    drain();
    EXPECT_EQ(TASK_STATUS_COMPLETED, detail->m_eStatus);
    // The completion joins its own text to the message that the stop left behind, which is why the
    // stop has to come first and carry the reason.
    EXPECT_EQ("任务完成, R", detail->m_strMsg);
    EXPECT_EQ(2u, detail->m_vOpRecords.size());
    // Each of the two accepted operations saved the task once.
    EXPECT_EQ(2u, m_taskCenter->savedTasks().size());

    const auto byUser = makeTask(TASK_STATUS_RUNNING);
    byUser->dispatch(opRecord(TASK_OP_STOP, SYSTEM_USER, "R"));
    // The same stop comes before this completion, so the user name alone decides that the reason
    // is dropped.
    byUser->dispatch(opRecord(TASK_OP_COMPLETE, "u1"));
    drain();
    EXPECT_EQ("任务完成", byUser->getTaskDetail()->m_strMsg);
}

// These are the exceptions to the matrix test, where a refusal keeps the old message. There the
// records carry no message of their own; here they do, and the text reaches the task even though
// its status cannot change.
TEST_F(BaseTaskStatus, RefusedStopOrExceptionStopWithAMessageStillLeaveIt) {
    const auto completed = makeTask(TASK_STATUS_COMPLETED);
    utils::ScopedLogCapture log;
    completed->dispatch(opRecord(TASK_OP_STOP, "u1", "late stop"));
    drain();
    EXPECT_EQ(TASK_STATUS_COMPLETED, completed->getTaskDetail()->m_eStatus);
    EXPECT_EQ("late stop", completed->getTaskDetail()->m_strMsg);
    EXPECT_TRUE(completed->getTaskDetail()->m_vOpRecords.empty());
    // The line names the change that was asked for, while the status checked above is still
    // completed. There is no refusal line in this case, and the report is sent to carry the
    // message.
    EXPECT_EQ(1u, log.matching("stop, 7->8").size());
    EXPECT_TRUE(log.matching("Failed to Operate task").empty());
    EXPECT_EQ(1u, reports().size());

    const auto stopped = makeTask(TASK_STATUS_STOPPED);
    stopped->dispatch(opRecord(TASK_OP_EXCEPTION_STOP, "u1", "broker error"));
    drain();
    EXPECT_EQ(TASK_STATUS_STOPPED, stopped->getTaskDetail()->m_eStatus);
    EXPECT_EQ("broker error", stopped->getTaskDetail()->m_strMsg);
    // Unlike the stop of a completed task above, this exception stop does add an operation record.
    EXPECT_EQ(1u, stopped->getTaskDetail()->m_vOpRecords.size());
}

TEST_F(BaseTaskStatus, EndsStampTheirTimes) {
    // The clock counts milliseconds and the detail keeps seconds: 1766100000000 is stored as
    // 1766100000, and advancing by 5000 adds 5.
    utils::ScopedTestClock clock(1766100000000);
    const auto task = makeTask(TASK_STATUS_RUNNING);
    const auto detail = task->getTaskDetail();
    task->dispatch(opRecord(TASK_OP_EXCEPTION_STOP, "u1"));
    drain();
    EXPECT_EQ(1766100000, detail->m_cancelTime);
    EXPECT_EQ(1766100000, detail->m_endTime);
    clock.clock().advance(5000);
    // The exception stop left status 10, from which a drop is accepted. The drop writes both times
    // again instead of keeping the first ones.
    task->dispatch(opRecord(TASK_OP_DROP, "u1"));
    drain();
    EXPECT_EQ(TASK_STATUS_DROPPED, detail->m_eStatus);
    EXPECT_EQ(1766100005, detail->m_cancelTime);
    EXPECT_EQ(1766100005, detail->m_endTime);
}

// A task that keeps its tag's id clears the message of every operation but complete, which sets
// "任务完成" and the dealt volume to the parameters' volumes, summed in 64 bits and held at the
// largest int instead of wrapping.
TEST_F(BaseTaskStatus, TaskIdFromTagCompletesWithTheSaturatedVolume) {
    // 2000000000 twice makes 4000000000, which fits 64 bits but lies above INT_MAX, 2147483647.
    // INT64_MAX twice would overflow the 64-bit sum itself, so the adding has to be bounded as
    // well as the final conversion.
    const struct {
        std::vector<int64_t> volumes;
        int businessNum;
    } cases[] = {
        {{}, 0},
        {{100, 200}, 300},
        {{2000000000, 2000000000}, INT_MAX},
        {{INT64_MAX, INT64_MAX}, INT_MAX},
    };
    for (const auto& c : cases) {
        std::vector<boost::shared_ptr<CCodeOrderParam>> params;
        for (int64_t volume : c.volumes) params.push_back(orderParam("SH", "600000", volume));
        const auto task = makeTask(TASK_STATUS_CREATED, 0, 0, params);
        const auto detail = task->getTaskDetail();
        // Has to be set before the first operation, since the run below already shows the cleared
        // message.
        detail->m_bTaskIdFromTag = true;
        task->dispatch(opRecord(TASK_OP_RUN, "u1", "go"));
        drain();
        // The run was sent with the text "go", so an empty message shows that it was cleared and
        // not merely never given.
        EXPECT_EQ("", detail->m_strMsg);
        task->dispatch(opRecord(TASK_OP_COMPLETE, "u1"));
        drain();
        EXPECT_EQ("任务完成", detail->m_strMsg);
        EXPECT_EQ(c.businessNum, detail->m_nBusinessNum);
    }
}

TEST_F(BaseTaskStatus, RunOfARunningTaskWakesTheLogicWithoutALogLine) {
    // Starting from paused makes the first run a real change, 4 to 3, which is logged and starts
    // the logic once. The second run finds the task already running.
    const auto task = makeTask(TASK_STATUS_PAUSED);
    const auto logic = attachLogic(task);
    utils::ScopedLogCapture log;
    task->dispatch(opRecord(TASK_OP_RUN, "u1"));
    drain();
    EXPECT_EQ(1u, log.matching("[task|3____7] run, 4->3").size());
    EXPECT_EQ(1, logic->instantRuns);
    // Emptied so that the next check sees the second run alone.
    log.clear();
    task->dispatch(opRecord(TASK_OP_RUN, "u1"));
    drain();
    EXPECT_TRUE(log.matching("run,").empty());
    EXPECT_EQ(1, logic->instantRuns);  // the logic runs: the task only woke its waiter
    // Both runs are recorded, also the one that changed no status.
    EXPECT_EQ(2u, task->getTaskDetail()->m_vOpRecords.size());
}

}  // namespace
}  // namespace kdservice
