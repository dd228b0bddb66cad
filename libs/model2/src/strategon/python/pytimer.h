#pragma once
// A strategy's day timers: one repeating timer per registration of ContextInfo.run_time, on
// g_workLoop, whose unit is a day, a second or a millisecond and whose first firing follows from a
// calendar start time. Each firing emits m_signal with the function name; the strategy's slot calls
// the script function. Only cancelTask ends a timer.
#include "utils/ClockTimer.h"

#include <boost/asio/io_service.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace se {

// The repeat unit of a day timer; the "n" and "t" forms behave alike.
enum daysType {
    DAYS_N_DAY = 0,
    DAYS_T_DAY = 1,
    DAYS_N_SECOND = 2,
    DAYS_T_SECOND = 3,
    DAYS_N_MILLISECOND = 4,
    DAYS_T_MILLISECOND = 5,
};

// The unit a period text names: the first of "nDay", "tDay", "nSecond", "tSecond",
// "nMilliSecond", "tMilliSecond" that it contains; days when it contains none.
daysType daysTypeOfPeriod(const std::string& period);

// Always held by std::shared_ptr: every armed wait holds the timer. All but cancelTask and the
// destructor run on the timer's io_service thread ("python_work_thread").
class PyTimer : public std::enable_shared_from_this<PyTimer> {
public:
    PyTimer() = default;
    ~PyTimer();
    PyTimer(const PyTimer&) = delete;
    PyTimer& operator=(const PyTimer&) = delete;

    // Sets the timer up on io and computes its first firing: the start time when it lies ahead;
    // otherwise, for days the start plus the fewest whole units not before now, for seconds now,
    // for milliseconds one second from now. startTime's digits read YYYYMMDDhhmm[ss]. A count
    // below 1, which would never advance, or a start with fewer than 12 digits fails with
    // std::invalid_argument and leaves the timer unset.
    void init(boost::asio::io_service& io, daysType kind, int count, const std::string& startTime,
              const std::string& funcName, const std::string& reqId);
    // Arms the first wait.
    void startTimer();
    // The handler of every wait: emits m_signal and, unless cancelled, arms the next wait one
    // unit after the last firing time (1 ms when that has passed already), whatever the run took.
    void doFunc(const boost::system::error_code& ec);
    // Any thread: no firing after this one reaches the slot; the slot (and with it the strategy)
    // is released at once and the pending wait is cancelled on the timer's io_service.
    void cancelTask();

    const std::string& functionName() const { return m_strFunc; }
    int64_t nextTime() const { return m_nNextTime; }

    boost::signals2::signal<void(std::string)> m_signal;
    boost::signals2::connection m_connection;  // the strategy's slot

private:
    void armWait(int64_t delay);

    boost::shared_ptr<utils::ClockTimer> m_pTimer;
    std::string m_strFunc;
    int64_t m_nNextTime = 0;  // epoch milliseconds on the clock of utils::clockMSec
    daysType m_eDaysType = DAYS_N_DAY;
    int64_t m_nCount = 0;
    std::string m_strExecTime;  // the start text's digits
    std::string m_strReqId;
    std::atomic<bool> m_bCancelled{false};
    int64_t m_nLastInfoTime = 0;
};

}  // namespace se
