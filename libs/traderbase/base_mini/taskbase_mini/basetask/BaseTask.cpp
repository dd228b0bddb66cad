/*
 * Turns operation records into status changes of a task, one after another on its strand. A posted
 * record reaches doDispatch, which picks the transition for its code; the transition tests the
 * present status, writes the new one and calls the concrete task's hooks. An accepted operation
 * then sets the detail's message, joins its operation list and is saved and reported. The detail
 * is written under its own lock, which is released before hooks, save and report are called.
 */
#include "basetask/BaseTask.h"

#include "basetask/BusinessNum.h"
#include "basetask/TaskLog.h"

#include "recordhub/TaskHelper.h"
#include "tbfunc/TraderCenter.h"

#include "utils/Clock.h"

#include <boost/asio/post.hpp>
#include <boost/bind/bind.hpp>

namespace kdservice {

namespace {

// These words go into the detail's message, which is saved and reported, so changing one changes
// stored text.
const char* const kWordRun = "运行任务";
const char* const kWordStop = "终止任务";
const char* const kWordExceptionStop = "异常终止任务";
const char* const kWordPause = "暂停任务";
const char* const kWordResume = "恢复任务";
const char* const kWordDrop = "放弃任务";
const char* const kTaskCompleted = "任务完成";

bool isOneOf(int status, std::initializer_list<int> accepted) {
    for (int value : accepted)
        if (status == value) return true;
    return false;
}

}  // namespace

// The tag is built from the member because detail has already been moved from, which relies on
// m_taskDetail being declared before m_strLogTag. It is computed once and does not follow later
// changes of the detail.
BaseTask::BaseTask(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail)
    : m_strand(std::move(strand)), m_taskDetail(std::move(detail)), m_strLogTag(CTaskHelper::logTag(m_taskDetail)) {}

// Posting never runs the operation inside the call, so a hook may dispatch another one and it
// starts only after the current one is finished. shared_from_this() rules out a call from a
// constructor.
void BaseTask::dispatch(const boost::shared_ptr<CTaskOpRecord>& record) {
    boost::asio::post(*m_strand, boost::bind(&BaseTask::doDispatch, shared_from_this(), record));
}

void BaseTask::dispatchTaskInfo(ETaskStatus status, const std::string& text) {
    boost::asio::post(*m_strand, boost::bind(&BaseTask::doDispatchTaskInfo, shared_from_this(), status, text));
}

// The transitions call pause, resume, drop and complete after writing the status, so an override
// already sees the new one.
void BaseTask::pause() {}
void BaseTask::resume() {}
void BaseTask::forceStop() {}
void BaseTask::drop() {}
void BaseTask::complete() {}
void BaseTask::doDispatchTaskInfo(ETaskStatus, const std::string&) {}

int BaseTask::now() const {
    const auto primitive = TraderCenter::instance()->getPrimitive();
    if (primitive) return static_cast<int>(primitive->getCurrentTime());
    KD_TASK_LOG(utils::LOG_ERROR, "kdservice::BaseTask::now", m_strLogTag, "the locator holds no primitive");
    // Without a primitive the task still gets a time: milliseconds cut to whole seconds, so
    // 1700000000999 becomes 1700000000.
    return static_cast<int>(utils::clockSource()->nowMs() / 1000);
}

ETaskStatus BaseTask::status() const { return CTaskHelper::status(*m_taskDetail); }

// Pass cancelled only together with ended; alone it would write 0 as the cancel time. The time is
// fetched before locking, so the host is not called with the detail locked.
void BaseTask::setStatus(ETaskStatus status, bool ended, bool cancelled) {
    const int time = ended ? now() : 0;
    IData::Lock lock(*m_taskDetail);
    m_taskDetail->m_eStatus = status;
    if (ended) m_taskDetail->m_endTime = time;
    if (cancelled) m_taskDetail->m_cancelTime = time;
}

// The status is tested and written under separate locks, so this and the other transitions must
// run on the strand, where no other operation can come between. A paused task is accepted too, but
// wakes through runInstantly, not through the resume hook.
bool BaseTask::doRun() {
    const int status = this->status();
    if (!isOneOf(status, {TASK_STATUS_CREATED, TASK_STATUS_WAITING, TASK_STATUS_PAUSED, TASK_STATUS_RUNNING}))
        return false;
    // A run of a running task only wakes its logic.
    if (status != TASK_STATUS_RUNNING)
        KD_LOG_INFO(g_KDStdLogger, "{0} run, {1}->{2}", m_strLogTag, status, int(TASK_STATUS_RUNNING));
    setStatus(TASK_STATUS_RUNNING);
    runInstantly();
    return true;
}

bool BaseTask::doPause() {
    const int status = this->status();
    if (status != TASK_STATUS_RUNNING) return false;
    KD_TASK_LOG(utils::LOG_INFO, "kdservice::BaseTask::doPause", m_strLogTag, "pause, {0}->{1}", status,
                int(TASK_STATUS_PAUSED));
    setStatus(TASK_STATUS_PAUSED);
    pause();
    return true;
}

bool BaseTask::doResume() {
    const int status = this->status();
    if (status != TASK_STATUS_PAUSED) return false;
    KD_TASK_LOG(utils::LOG_INFO, "kdservice::BaseTask::doResume", m_strLogTag, "resume, {0}->{1}", status,
                int(TASK_STATUS_RUNNING));
    setStatus(TASK_STATUS_RUNNING);
    resume();
    return true;
}

bool BaseTask::doStop() {
    const int status = this->status();
    // Written before the test: a refused stop logs it too.
    KD_TASK_LOG(utils::LOG_INFO, "kdservice::BaseTask::doStop", m_strLogTag, "stop, {0}->{1}", status,
                int(TASK_STATUS_STOPPED));
    // A stopped task may be stopped again: both its times move to now and both hooks run once
    // more, so stop and complete must bear repetition.
    if (!isOneOf(status, {TASK_STATUS_CREATED, TASK_STATUS_WAITING, TASK_STATUS_RUNNING, TASK_STATUS_PAUSED,
                          TASK_STATUS_STOPPED}))
        return false;
    setStatus(TASK_STATUS_STOPPED, true, true);
    stop();
    complete();
    return true;
}

bool BaseTask::doComplete() {
    const int status = this->status();
    // Lists the refused statuses, not the accepted ones, so a stopped or dropped task can still
    // complete. Its end time is then overwritten, while the cancel time of the earlier stop
    // remains.
    if (status == TASK_STATUS_COMPLETED || status == TASK_STATUS_EXCEPTION_STOPPED) return false;
    KD_TASK_LOG(utils::LOG_INFO, "kdservice::BaseTask::doComplete", m_strLogTag, "complete, {0}->{1}", status,
                int(TASK_STATUS_COMPLETED));
    setStatus(TASK_STATUS_COMPLETED, true);
    complete();
    return true;
}

bool BaseTask::doExceptionStop() {
    const int status = this->status();
    if (!isOneOf(status, {TASK_STATUS_CREATED, TASK_STATUS_WAITING, TASK_STATUS_RUNNING, TASK_STATUS_PAUSED}))
        return false;
    KD_TASK_LOG(utils::LOG_INFO, "kdservice::BaseTask::doExceptionStop", m_strLogTag, "exception, {0}->{1}",
                status, int(TASK_STATUS_EXCEPTION_STOPPED));
    // Unlike doStop, this calls only the stop hook and not complete.
    setStatus(TASK_STATUS_EXCEPTION_STOPPED, true, true);
    stop();
    return true;
}

bool BaseTask::doDrop() {
    const int status = this->status();
    if (!isOneOf(status, {TASK_STATUS_COMPLETED, TASK_STATUS_STOPPED, TASK_STATUS_EXCEPTION_STOPPED})) return false;
    KD_TASK_LOG(utils::LOG_INFO, "kdservice::BaseTask::doDrop", m_strLogTag, "drop, {0}->{1}", status,
                int(TASK_STATUS_DROPPED));
    // Replaces the end time of the finished task with the time of the drop.
    setStatus(TASK_STATUS_DROPPED, true, true);
    drop();
    return true;
}

// The record's own text wins over the built one. Without it, user u1 running a task gives
// 用户u1运行任务, while the system user's name stands without the prefix. A task with m_bTaskIdFromTag
// gets an empty message. Both callers hold the detail's lock.
std::string BaseTask::getTaskMsg(const boost::shared_ptr<CTaskOpRecord>& record, std::string word) const {
    if (m_taskDetail->m_bTaskIdFromTag) return {};
    if (!record) return word;
    if (!record->m_strMsg.empty()) return record->m_strMsg;
    const std::string prefix = record->m_strUser == SYSTEM_USER ? record->m_strUser : "用户" + record->m_strUser;
    return prefix + word;
}

void BaseTask::doDispatch(const boost::shared_ptr<CTaskOpRecord>& record) {
    if (!record) {
        KD_TASK_LOG(utils::LOG_ERROR, "kdservice::BaseTask::doDispatch", m_strLogTag, "empty operation record");
        return;
    }
    const int code = record->m_eOperator;
    bool accepted = false;
    std::string word;
    // The word is set even when the transition refuses, since applyRefusedOperation takes it.
    // Completion has none because setCompletionMessage writes its text.
    switch (code) {
        case TASK_OP_RUN: accepted = doRun(), word = kWordRun; break;
        case TASK_OP_STOP: accepted = doStop(), word = kWordStop; break;
        case TASK_OP_EXCEPTION_STOP: accepted = doExceptionStop(), word = kWordExceptionStop; break;
        case TASK_OP_PAUSE: accepted = doPause(), word = kWordPause; break;
        case TASK_OP_RESUME: accepted = doResume(), word = kWordResume; break;
        case TASK_OP_DROP: accepted = doDrop(), word = kWordDrop; break;
        case TASK_OP_COMPLETE: accepted = doComplete(); break;
        default: break;
    }
    if (!accepted) {
        if (!applyRefusedOperation(record, word))
            KD_TASK_LOG(utils::LOG_WARN, "kdservice::BaseTask::doDispatch", m_strLogTag,
                        "Failed to Operate task, m_eOperator: {0}", code);
        return;
    }
    // The message must be set before the record is appended: setCompletionMessage reads the last
    // entry as the previous operation, and recordOperation may extend the message.
    if (code == TASK_OP_COMPLETE) {
        setCompletionMessage();
    } else {
        IData::Lock lock(*m_taskDetail);
        m_taskDetail->m_strMsg = getTaskMsg(record, word);
    }
    recordOperation(record);
    save();
    report();
}

void BaseTask::setCompletionMessage() {
    IData::Lock lock(*m_taskDetail);
    const auto& operations = m_taskDetail->m_vOpRecords;
    // The present message stays when there was no earlier operation, or when the last was an
    // exception stop, a drop or a completion, so the cause of such an end is not overwritten.
    if (!operations.empty()) {
        const auto& last = operations.back();
        const int lastCode = last ? int(last->m_eOperator) : 0;
        if (!isOneOf(lastCode, {TASK_OP_EXCEPTION_STOP, TASK_OP_DROP, TASK_OP_COMPLETE}))
            m_taskDetail->m_strMsg = kTaskCompleted;
    }
    // Here the completed text is set whatever came before, and the business number comes from the
    // ordered volumes, not from dealt ones: parameters of 300 and 200 give a sum of 500. Null
    // parameters are skipped.
    if (m_taskDetail->m_bTaskIdFromTag) {
        m_taskDetail->m_strMsg = kTaskCompleted;
        int64_t volume = 0;
        for (const auto& param : m_taskDetail->m_params)
            if (param) volume = saturatingAdd(volume, param->m_nVolume);
        m_taskDetail->m_nBusinessNum = saturatedBusinessNum(volume);
    }
}

void BaseTask::recordOperation(const boost::shared_ptr<CTaskOpRecord>& record) {
    IData::Lock lock(*m_taskDetail);
    auto& operations = m_taskDetail->m_vOpRecords;
    operations.push_back(record);
    if (record->m_strUser != SYSTEM_USER || record->m_eOperator != TASK_OP_COMPLETE) return;
    std::string reason = record->m_strMsg;
    // The completion is already in the list, so the operation before it is second from the end. A
    // stop with message "x" followed by a system completion without one gives "任务完成, x".
    if (reason.empty() && operations.size() >= 2) {
        const auto& before = operations[operations.size() - 2];
        if (before && before->m_eOperator == TASK_OP_STOP) reason = before->m_strMsg;
    }
    if (!reason.empty()) m_taskDetail->m_strMsg += ", " + reason;
}

// Needs a record with a message. A refused stop replaces the detail's message but is not added to
// the operation list; an exception stop of an already stopped task does both. The status stays as
// it was.
bool BaseTask::applyRefusedOperation(const boost::shared_ptr<CTaskOpRecord>& record, const std::string& word) {
    if (record->m_strMsg.empty()) return false;
    const int code = record->m_eOperator;
    if (code == TASK_OP_STOP) {
        {
            IData::Lock lock(*m_taskDetail);
            // As the record has a message here, the result is that message, or empty for a task
            // with m_bTaskIdFromTag; the word is not used.
            m_taskDetail->m_strMsg = getTaskMsg(record, word);
        }
    } else if (code == TASK_OP_EXCEPTION_STOP && !m_taskDetail->m_bTaskIdFromTag &&
               isOneOf(status(), {TASK_STATUS_STOPPED, TASK_STATUS_EXCEPTION_STOPPED})) {
        {
            IData::Lock lock(*m_taskDetail);
            m_taskDetail->m_strMsg = record->m_strMsg;
        }
        recordOperation(record);
    } else {
        return false;
    }
    save();
    report();
    return true;
}

}  // namespace kdservice
