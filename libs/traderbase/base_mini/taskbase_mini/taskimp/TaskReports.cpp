/*
 * Carries a task's state to the data centre, runs its timers and winds it up. report() either
 * posts doReport to the strand or, for tasks on timed reporting, only sets a flag that the timer
 * turns into one post per interval. doDispatchTaskInfo writes a status, sends it and calls
 * complete() when that status is an end. complete() releases the logic, and without the logic the
 * repeating timers are not armed again.
 */
#include "taskimp/TaskImp.h"

#include "basetask/BusinessNum.h"

#include "recordhub/TaskHelper.h"

#include "utils/AsyncWait.h"

#include <boost/asio/post.hpp>
#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <mutex>

namespace kdservice {

namespace {

// Tasks of these order-tag types report at most once a second, unless their tag mode is 2.
constexpr int ORDER_TYPE_REPORT_TIMED = 4;
constexpr int ORDER_TYPE_REPORT_TIMED_2 = 4096;
constexpr int TAG_MODE_REPORT_DIRECT = 2;
constexpr int REPORT_INTERVAL_MS = 1000;

}  // namespace

void TaskImp::setTaskLogic(const boost::shared_ptr<BaseTaskLogic>& logic) {
    m_pTaskLogic = logic;
    startReportTimer();
}

// Each wait fires once and repetition comes from onTimer arming the next, so the time fn takes is
// added to the interval. The closure holds the task until the wait ends.
void TaskImp::startTimer(int ms, bool once, std::function<void()> fn) {
    auto task = self();
    utils::async_wait_milSeconds(m_strand, ms, [task, ms, once, fn](const boost::system::error_code& error) {
        task->onTimer(ms, once, fn, error);
    });
}

void TaskImp::onTimer(int ms, bool once, const std::function<void()>& fn, const boost::system::error_code& error) {
    if (!error && m_pTaskLogic && fn) fn();
    // fn may have completed the task: the logic is read again.
    if (m_pTaskLogic && !once) startTimer(ms, false, fn);
}

void TaskImp::startReportTimer() {
    const auto& tag = m_taskDetail->m_pOrderTag;
    if (!tag) return;
    if (tag->m_nOrderType != ORDER_TYPE_REPORT_TIMED && tag->m_nOrderType != ORDER_TYPE_REPORT_TIMED_2) return;
    if (tag->m_nTagMode == TAG_MODE_REPORT_DIRECT) return;
    m_bReportDirect = false;
    startTimer(REPORT_INTERVAL_MS, false, boost::bind(&TaskImp::onReportTimer, self()));
}

void TaskImp::onReportTimer() {
    if (!m_bReportPending) return;
    // Cleared before the post, so a report asked for from now on is kept for the next tick. Ten
    // calls of report() within one second give one doReport.
    m_bReportPending = false;
    boost::asio::post(*m_strand, boost::bind(&TaskImp::doReport, self()));
}

void TaskImp::report() {
    if (m_bReportDirect)
        boost::asio::post(*m_strand, boost::bind(&TaskImp::doReport, self()));
    else
        m_bReportPending = true;
}

void TaskImp::doReport() {
    if (m_taskDetail->m_bTaskIdFromTag && CTaskHelper::isTaskCompleted(status())) return;
    boost::shared_ptr<IData> copy;
    {
        IData::Lock lock(*m_taskDetail);
        if (!m_taskDetail->m_bTaskIdFromTag)
            m_taskDetail->m_nBusinessNum = saturatedBusinessNum(m_mapDealtVolume.sum());
        // The copy is taken under the lock, so the data centre gets a consistent state that later
        // writes to the task do not change.
        copy = m_taskDetail->copy();
    }
    m_pDataCenter->reportTask(copy);
}

void TaskImp::reportRunningStatus(const std::string& text) {
    boost::asio::post(*m_strand, boost::bind(&TaskImp::doReportRunningStatus, self(), text));
}

void TaskImp::doReportRunningStatus(const std::string& text) {
    // The status is checked on the strand, since the task may have stopped after the text was
    // posted.
    if (status() != TASK_STATUS_RUNNING) return;
    {
        IData::Lock lock(*m_taskDetail);
        m_taskDetail->m_strMsg = text;
    }
    report();
}

void TaskImp::reportComposeRunningStatus() {
    if (status() == TASK_STATUS_RUNNING) report();
}

void TaskImp::doDispatchTaskInfo(ETaskStatus status, const std::string& message) {
    {
        IData::Lock lock(*m_taskDetail);
        // Status 0 means no change: only the message and the dealt volume are renewed.
        if (status != 0) m_taskDetail->m_eStatus = status;
        m_taskDetail->m_strMsg = message;
        m_taskDetail->m_nBusinessNum = saturatedBusinessNum(m_mapDealtVolume.sum());
    }
    m_pDataCenter->reportTask(m_taskDetail);
    // The comparison relies on the order of the status values: those from TASK_STATUS_COMPLETED up
    // are handed to complete(), which checks again.
    if (this->status() >= TASK_STATUS_COMPLETED) complete();
}

void TaskImp::setCompleted(bool exception, const std::string& message) {
    auto record = boost::make_shared<CTaskOpRecord>();
    record->m_nOpTime = static_cast<int>(m_pPrimitive->getCurrentTime());
    record->m_strUser = SYSTEM_USER;
    record->m_strMsg = message;
    // A message makes this a stop, by exception or not. Without one it is a normal completion,
    // which is skipped while an order still runs or when the task is already completed.
    if (!message.empty()) {
        record->m_eOperator = exception ? TASK_OP_EXCEPTION_STOP : TASK_OP_STOP;
    } else {
        if (CTaskHelper::runningOrder(m_taskDetail) != 0 || status() == TASK_STATUS_COMPLETED) return;
        record->m_eOperator = TASK_OP_COMPLETE;
    }
    dispatch(record);
}

void TaskImp::complete() {
    if (!isCompleted()) return;
    dropQuoteSubscriptions();
    m_pTaskLogic.reset();
    m_pOrderWaiter.reset();
    // With the logic gone the report timer is not armed again, so a pending report would stay
    // unsent. Switching to direct mode sends the final state, and a repeated call finds the flag
    // set and sends nothing more.
    if (!m_bReportDirect) {
        m_bReportDirect = true;
        report();
    }
}

}  // namespace kdservice
