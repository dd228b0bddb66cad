/*
 * Runs a Python callable at a set time and then again at an interval, by re-arming one deadline
 * timer after each firing. init stores the schedule, startTimer arms the first wait, and doFunc
 * emits the run's key and arms the next wait unless the run is cancelled or used up. The handler
 * of a wait holds the object, so it outlives its owner's pointer while a wait is pending.
 */
#include "python/v2_pytimer.h"

#include "enginelog.h"
#include "python/timerlog.h"
#include "utils/Encoding.h"
#include "utils/Log.h"

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>

namespace se {
namespace v2 {

PyTimer::PyTimer(int64_t id, boost::asio::io_service& io) : m_nId(id), m_pTimer(boost::make_shared<utils::ClockTimer>(io)) {}

PyTimer::~PyTimer() {
    boost::system::error_code ignored;
    m_pTimer->cancel(ignored);  // no wait is pending: every pending wait holds the timer
}

void PyTimer::init(const std::string& name, int line, int64_t exeMilliSecond, int64_t intervalTimes,
                   int64_t limitTimes, pybind11::object& func) {
    m_strName = name;
    m_nLine = line;
    m_nExeMilliSecond = exeMilliSecond;
    m_nIntervalTimes = intervalTimes;
    m_nLimitTimes = limitTimes;
    m_func = WorkThreadObject(func);
    KD_LOG_INFO(engineLogger(),
                "PyTimer {} init\xEF\xBC\x8C" "name={}, line:{}, intervalTimes:{}, exeMilliSecond:{}, limitTimes:{}", m_nId,
                m_strName, m_nLine, m_nIntervalTimes, m_nExeMilliSecond, m_nLimitTimes);
}

void PyTimer::startTimer() {
    const int64_t now = timerNow();
    m_nLastInfoTime = now;
    KD_LOG_INFO(engineLogger(), "PyTimer {} start from now({}-{})", m_nId, m_nExeMilliSecond, now);
    // A start time of 1000 with the clock at 1500 gives -500, which is raised to 1.
    armWait(std::max<int64_t>(m_nExeMilliSecond - now, 1));
}

void PyTimer::armWait(int64_t delay) {
    m_pTimer->expires_from_now(std::chrono::milliseconds(delay));
    m_pTimer->async_wait([self = shared_from_this()](const boost::system::error_code& ec) { self->doFunc(ec); });
}

void PyTimer::doFunc(const boost::system::error_code& ec) {
    // A limit of 3 counts down to 2, 1, 0 and stops after the third run; 0 stays 0 and stops after
    // the first, and -1 stays unlimited.
    if (m_nLimitTimes > 0) --m_nLimitTimes;
    const int level = throttledLevel(timerNow(), m_nLastInfoTime);
    KD_LOG(engineLogger(), level, "PyTimer {} runonce", m_nId);
    // An aborted wait ends here without emitting or re-arming, which lets go of the handler's
    // reference.
    if (ec) {
        std::string message = ec.message();
        utils::safeGbk2Utf8(message);
        KD_LOG_INFO(engineLogger(), "PyTimer {} do Func error {}", m_nId, message);
        return;
    }
    m_signal(key());
    // Read after the signal, because the slot may itself cancel the timer. A cancel that comes
    // after this test is still posted behind this handler, so it finds the new wait.
    if (!m_bCancelled && m_nLimitTimes != 0) {
        KD_LOG(engineLogger(), level, "PyTimer {} next from now({})", m_nId, m_nIntervalTimes);
        // Measured from the end of the run; an interval of 0 or less would spin the loop.
        armWait(std::max<int64_t>(m_nIntervalTimes, 1));
        return;
    }
    KD_LOG_INFO(engineLogger(), "PyTimer {} stop", m_nId);
}

void PyTimer::cancel() {
    m_bCancelled = true;
    m_connection.disconnect();
    KD_LOG_INFO(engineLogger(), "PyTimer {} cancel task", m_nId);
    // The deadline timer belongs to its io_service's thread, where its handler may be running.
    boost::asio::post(m_pTimer->get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->m_pTimer->cancel(ignored);
    });
}

}  // namespace v2
}  // namespace se
