#pragma once
#include "basetask/ITask.h"

#include "orderrecs/TaskCodes.h"
#include "orderrecs/TaskDetail.h"
#include "orderrecs/TaskOpRecord.h"

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace kdservice {

// The abstract task: its strand, its persisted record and its log tag, and the status machine
// that runs each operation record on the strand. The concrete task supplies the hooks (start,
// stop, complete, save, report).
//
// Status rules (every pair not listed is refused):
//   from        run pause resume stop complete exception drop
//   0, 1         3    -     -     8      7        10      -
//   3            3    4     -     8      7        10      -
//   4            3    -     3     8      7        10      -
//   7            -    -     -     -      -        -       11
//   8            -    -     -     8      7        -       11
//   10           -    -     -     -      -        -       11
//   11           -    -     -     -      7        -       -
//   other        -    -     -     -      7        -       -
//
// A task must be owned by a boost::shared_ptr: dispatch and dispatchTaskInfo bind
// shared_from_this(), so a queued operation keeps the task alive.
class BaseTask : public ITask, public boost::enable_shared_from_this<BaseTask> {
public:
    using Strand = boost::asio::io_service::strand;

    BaseTask(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail);
    BaseTask(const BaseTask&) = default;
    BaseTask& operator=(const BaseTask&) = default;
    ~BaseTask() override = default;

    // Posts the operation onto the strand (always, also from the strand itself) and returns.
    void dispatch(const boost::shared_ptr<CTaskOpRecord>& record) override;
    // Posts doDispatchTaskInfo(status, text) onto the strand.
    virtual void dispatchTaskInfo(ETaskStatus status, const std::string& text);

    virtual void load() = 0;
    virtual void save() = 0;
    virtual void run() = 0;
    virtual void runInstantly() = 0;
    virtual void stop() = 0;
    virtual void pause();
    virtual void resume();
    virtual void forceStop();
    virtual void drop();
    virtual void complete();
    virtual void report() = 0;

    boost::shared_ptr<CTaskDetail> getTaskDetail() const { return m_taskDetail; }
    // The detail's status, from any thread (read under the detail's lock).
    ETaskStatus status() const;
    std::string logTag() const { return m_strLogTag; }

protected:
    virtual void doDispatchTaskInfo(ETaskStatus status, const std::string& text);

    // Runs one operation record on the strand.
    void doDispatch(const boost::shared_ptr<CTaskOpRecord>& record);

    // Each applies its transition and hook and returns true, or refuses and changes nothing.
    bool doRun();
    bool doPause();
    bool doResume();
    bool doStop();
    bool doComplete();
    bool doExceptionStop();
    bool doDrop();

    // Sets the detail's status under its lock; for a status that ends the task (ended) also its
    // end time and, when cancelled, its cancel time, both to now.
    void setStatus(ETaskStatus status, bool ended = false, bool cancelled = false);

    // The detail's message for an accepted operation named by word.
    std::string getTaskMsg(const boost::shared_ptr<CTaskOpRecord>& record, std::string word) const;

    boost::shared_ptr<Strand> m_strand;
    boost::shared_ptr<CTaskDetail> m_taskDetail;
    std::string m_strLogTag;

private:
    // Seconds since the epoch from the host's primitive.
    int now() const;
    // The detail's message for a completion, before its reason is appended.
    void setCompletionMessage();
    // Appends the record and, for a completion by the system, the reason of it.
    void recordOperation(const boost::shared_ptr<CTaskOpRecord>& record);
    // The two refusals that still leave a trace in the detail; false for any other refusal.
    bool applyRefusedOperation(const boost::shared_ptr<CTaskOpRecord>& record, const std::string& word);
};

}  // namespace kdservice
