/*
 * Runs a script function repeatedly at planned clock times. init checks the arguments and computes
 * the first time, startTimer arms the first wait, and from then on doFunc emits the signal and
 * arms its own successor through armWait. m_nNextTime carries the plan from one firing to the
 * next, and m_bCancelled, set by cancelTask, breaks the chain. Call init before startTimer, which
 * uses the timer that init makes.
 */
#include "python/pytimer.h"

#include "enginelog.h"
#include "python/timerlog.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include <cstdlib>
#include <stdexcept>

namespace se {
namespace {

constexpr int64_t kDayMs = 86400000;

// The decimal value of digits [offset, offset + length) of a digit string; 0 for none.
int digitsAt(const std::string& digits, size_t offset, size_t length) {
    // A 12-digit start such as "202401020930" has nothing at offset 12, so its seconds become 0.
    return offset < digits.size() ? std::atoi(digits.substr(offset, length).c_str()) : 0;
}

}  // namespace

daysType daysTypeOfPeriod(const std::string& period) {
    static const std::pair<const char*, daysType> words[] = {
        {"nDay", DAYS_N_DAY},       {"tDay", DAYS_T_DAY},
        {"nSecond", DAYS_N_SECOND}, {"tSecond", DAYS_T_SECOND},
        {"nMilliSecond", DAYS_N_MILLISECOND}, {"tMilliSecond", DAYS_T_MILLISECOND}};
    // The search is case-sensitive and finds the word anywhere in the text, so "5nSecond" gives
    // seconds. "nMilliSecond" does not contain "nSecond", so the order of the table causes no
    // mix-up.
    for (const auto& word : words)
        if (period.find(word.first) != std::string::npos) return word.second;
    return DAYS_N_DAY;
}

PyTimer::~PyTimer() {
    if (!m_pTimer) return;
    KD_LOG_INFO(engineLogger(), "PyTimer destruct, reqId = {}, Func = {}", m_strReqId, m_strFunc);
    boost::system::error_code ignored;
    m_pTimer->cancel(ignored);  // no wait is pending: every pending wait holds the timer
}

void PyTimer::init(boost::asio::io_service& io, daysType kind, int count, const std::string& startTime,
                   const std::string& funcName, const std::string& reqId) {
    const std::string digits = utils::del_but_number(startTime);
    // Both checks come before the first member is assigned, so a throw leaves the object as it
    // was.
    if (count < 1) throw std::invalid_argument(funcName + ": a timer count below 1 never advances");
    if (digits.size() < 12)
        throw std::invalid_argument(funcName + ": start time '" + startTime + "' has fewer than 12 digits");
    m_strFunc = funcName;
    m_eDaysType = kind;
    m_nCount = count;
    m_strReqId = reqId;
    m_strExecTime = digits;
    m_pTimer = boost::make_shared<utils::ClockTimer>(io);

    int64_t next = utils::timeToMilliseconds(digitsAt(digits, 0, 4), digitsAt(digits, 4, 2), digitsAt(digits, 6, 2),
                                             digitsAt(digits, 8, 2), digitsAt(digits, 10, 2), digitsAt(digits, 12, 2));
    const int64_t now = timerNow();
    if (next < now) {
        switch (kind) {
            case DAYS_N_DAY:
            case DAYS_T_DAY: {
                const int64_t unit = m_nCount * kDayMs;
                // Rounds the elapsed time up to whole units. With a count of 1 and a start 36
                // hours ago this adds 2 days, which lies 12 hours ahead; a start exactly 2 days
                // ago also adds 2 days and gives now itself.
                next += (now - next + unit - 1) / unit * unit;  // the fewest whole units not before now
                break;
            }
            case DAYS_N_SECOND:
            case DAYS_T_SECOND:
                next = now;
                break;
            default:
                next = now + 1000;
        }
    }
    m_nNextTime = next;
    KD_LOG_INFO(engineLogger(), "PyTimer init\xEF\xBC\x8C reqId = {}, Func = {}, execTime={}, nextTime={} ", m_strReqId,
                m_strFunc, startTime, m_nNextTime);
}

void PyTimer::startTimer() {
    const int64_t now = timerNow();
    m_nLastInfoTime = now;
    int64_t delay = m_nNextTime - now;
    // A start computed as now in init has usually slipped slightly into the past by this point; it
    // fires after 1 ms.
    if (delay < 0) delay = 1;
    KD_LOG_INFO(engineLogger(), "PyTimer start from now({}) reqId = {}, Func = {}", delay, m_strReqId, m_strFunc);
    armWait(delay);
}

void PyTimer::armWait(int64_t delay) {
    m_pTimer->expires_from_now(std::chrono::milliseconds(delay));
    // The handler's shared pointer keeps the timer alive while a wait is pending, even if its
    // owner lets go.
    m_pTimer->async_wait([self = shared_from_this()](const boost::system::error_code& ec) { self->doFunc(ec); });
}

void PyTimer::doFunc(const boost::system::error_code& ec) {
    const int64_t now = timerNow();
    const int level = throttledLevel(now, m_nLastInfoTime);
    KD_LOG(engineLogger(), level, "PyTimer runonce, reqId = {}, Func = {}", m_strReqId, m_strFunc);
    // Returning without a new wait ends the chain, which is how a cancelled wait stops the timer.
    if (ec) {
        std::string message = ec.message();
        utils::safeGbk2Utf8(message);
        KD_LOG_INFO(engineLogger(), "PyTimer do Func error {}, reqId = {}, Func = {}", message, m_strReqId, m_strFunc);
        return;
    }
    m_signal(m_strFunc);
    // Tested after the signal because the slot may have cancelled this timer. It also stops a
    // handler that was already queued when cancel ran and so arrives without an error.
    if (m_bCancelled) {
        KD_LOG_INFO(engineLogger(), "PyTimer stop  reqId = {}, Func = {}", m_strReqId, m_strFunc);
        return;
    }
    // Relies on the order of daysType: values up to 1 are days, up to 3 seconds, the rest
    // milliseconds.
    const int64_t unit = m_eDaysType <= DAYS_T_DAY ? kDayMs : m_eDaysType <= DAYS_T_SECOND ? 1000 : 1;
    // Counts from the planned time, not from now, so lateness does not add up: a one-second timer
    // that fires 40 ms late waits 960 ms. Overdue firings are not skipped but follow one another
    // with 1 ms waits.
    m_nNextTime += m_nCount * unit;
    int64_t delay = m_nNextTime - now;
    if (delay < 0) delay = 1;
    KD_LOG(engineLogger(), level, "PyTimer next from now({}), reqId = {}, Func = {}", delay, m_strReqId, m_strFunc);
    armWait(delay);
}

void PyTimer::cancelTask() {
    // Set before the disconnect, so a firing that finds no slot any more also finds the flag.
    // Disconnecting does not interrupt a slot that is already running.
    m_bCancelled = true;
    m_connection.disconnect();
    if (!m_pTimer) return;
    KD_LOG_INFO(engineLogger(), "PyTimer cancel task  reqId = {}, Func = {}", m_strReqId, m_strFunc);
    // The deadline timer belongs to its io_service's thread, where its handler may be running.
    boost::asio::post(m_pTimer->get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->m_pTimer->cancel(ignored);
    });
}

}  // namespace se
