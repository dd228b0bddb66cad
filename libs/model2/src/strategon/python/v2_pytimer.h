#pragma once
// A scheduled run of a strategy (ContextInfo.schedule_run): a callable run at a given time, then
// again a fixed interval after the end of each run, a limited or unlimited number of times, on
// g_workLoop. Each firing emits m_signal with the run's key; the strategy's slot calls the callable.
#include "python/workthreadobject.h"
#include "utils/ClockTimer.h"

#include <boost/asio/io_service.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace se {
namespace v2 {

// Always held by std::shared_ptr: every armed wait holds the timer. All but cancel and the
// destructor run on the timer's io_service thread ("python_work_thread").
class PyTimer : public std::enable_shared_from_this<PyTimer> {
public:
    PyTimer(int64_t id, boost::asio::io_service& io);
    ~PyTimer();
    PyTimer(const PyTimer&) = delete;
    PyTimer& operator=(const PyTimer&) = delete;

    // The key of a run id: its low 32 bits as a signed int.
    static int keyOf(int64_t id) { return static_cast<int>(static_cast<uint32_t>(id)); }

    // The first run at exeMilliSecond (epoch ms; 1 ms from the start when past), then
    // intervalTimes ms after the end of each run (1 ms for an interval of 0 or less). A positive
    // limitTimes is the number of runs, 0 one run, a negative one no limit. Takes a reference to
    // func, dropping the callable held before.
    void init(const std::string& name, int line, int64_t exeMilliSecond, int64_t intervalTimes, int64_t limitTimes,
              pybind11::object& func);
    void startTimer();
    void doFunc(const boost::system::error_code& ec);
    // Any thread: no firing after this one reaches the slot; the slot (and with it the strategy)
    // is released at once and the pending wait is cancelled on the timer's io_service.
    void cancel();
    // Drops the callable; "python_work_thread".
    void releaseFunc() { m_func = WorkThreadObject(); }

    int key() const { return keyOf(m_nId); }
    const std::string& name() const { return m_strName; }
    // The callable; empty until init and after releaseFunc. "python_work_thread".
    const WorkThreadObject& func() const { return m_func; }

    boost::signals2::signal<void(int)> m_signal;
    boost::signals2::connection m_connection;  // the strategy's slot

private:
    void armWait(int64_t delay);

    const int64_t m_nId;
    int m_nLine = 0;
    std::string m_strName;
    WorkThreadObject m_func;
    boost::shared_ptr<utils::ClockTimer> m_pTimer;
    int64_t m_nLimitTimes = 0;
    int64_t m_nIntervalTimes = 0;
    int64_t m_nExeMilliSecond = 0;
    std::atomic<bool> m_bCancelled{false};
    int64_t m_nLastInfoTime = 0;
};

}  // namespace v2
}  // namespace se
