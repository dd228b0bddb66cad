/*
 * Carries a script's stop, pause or resume to the trade commander. The three entry points differ
 * only in log name and operation code; they share one helper that reads the request id, logs and
 * calls changeTaskStatus. That function checks the strategy, fetches the account's tasks and
 * applies the code to all unfinished ones or to one matching group.
 */
#include "python/pytaskcontrol.h"

#include "enginelog.h"
#include "python/owningstrategy.h"
#include "python/pyfunctab.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/shared_ptr.hpp>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kStop = 3;
constexpr int kPause = 5;
constexpr int kResume = 6;
// These two are values of a task's m_eStatus, while the three above are sent as operateType.
constexpr int kTaskCompleted = 7;
constexpr int kTaskStopped = 8;

bool isFinished(const CTaskDetail& task) { return task.m_eStatus == kTaskCompleted || task.m_eStatus == kTaskStopped; }

// The group id a task id text names: the whole text, white space around it aside, must be a
// decimal number of int range. atoi would read "abc" as 0 and act on a real task of group 0.
bool parseGroupId(const std::string& text, int& groupId) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    const std::string number = text.substr(begin, end - begin);
    // digits is the index where digits must start: 1 after a sign, else 0. For "+12" the loop
    // checks "12"; for "+" or empty text the index equals the size, so the text is refused.
    size_t digits = number.empty() || (number[0] != '+' && number[0] != '-') ? 0 : 1;
    if (digits == number.size()) return false;
    for (size_t i = digits; i < number.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(number[i]))) return false;
    // strtol sets errno on overflow but never clears it, so an ERANGE left by an earlier call
    // would refuse a good number.
    errno = 0;
    const long value = std::strtol(number.c_str(), nullptr, 10);
    // Both tests are needed: where long has 64 bits, 3000000000 converts without ERANGE and only
    // the int bounds stop it.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    groupId = static_cast<int>(value);
    return true;
}

bool logAndChange(const char* name, std::string taskId, const std::string& accountId, const std::string& accountType,
                  int operateType, const py::object& contextInfo) {
    const auto requestId = contextInfo.attr("request_id").cast<std::string>();
    KD_LOG_INFO(engineLogger(), "{}, taskId: {}, accountId: {}, accountType: {}, {}", name, taskId, accountId,
                accountType, requestId);
    return changeTaskStatus(std::move(taskId), accountId, accountType, operateType, requestId);
}

}  // namespace

bool pyCancelTask(std::string taskId, const std::string& accountId, const std::string& accountType,
                  py::object contextInfo) {
    return logAndChange("pycanceltask", std::move(taskId), accountId, accountType, kStop, contextInfo);
}

bool pyPauseTask(std::string taskId, const std::string& accountId, const std::string& accountType,
                 py::object contextInfo) {
    return logAndChange("pypausetask", std::move(taskId), accountId, accountType, kPause, contextInfo);
}

bool pyResumeTask(std::string taskId, const std::string& accountId, const std::string& accountType,
                  py::object contextInfo) {
    return logAndChange("pyresumetask", std::move(taskId), accountId, accountType, kResume, contextInfo);
}

bool changeTaskStatus(std::string taskId, const std::string& accountId, const std::string& accountType,
                      int operateType, const std::string& requestId) {
    const std::shared_ptr<Strategon> strategy = owningStrategy(requestId);
    if (!strategy) {
        KD_LOG_INFO(engineLogger(), "changetaskstatus operateType: {}, formula instance not found, {}", operateType,
                    requestId);
        return false;
    }
    if (!strategy->isRequested()) {
        KD_LOG_INFO(engineLogger(), "changetaskstatus operateType: {}, formula not trade, {}", operateType,
                    requestId);
        return false;
    }
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    std::map<std::string, boost::shared_ptr<CTaskDetail>> tasks;
    // Without a commander the map stays empty, so apply, which dereferences commander, is never
    // called. An empty taskId then gives true, any other false.
    if (commander) commander->getTaskDetail(accountId, accountType, tasks);
    const auto apply = [&](const CTaskDetail& task) {
        return commander->changeTaskStatus(accountId, accountType, std::atoi(task.m_nTaskId.c_str()),
                                           task.m_nGroupId, operateType);
    };
    if (taskId.empty()) {
        bool result = true;
        // A refusal does not end the loop: if the second of three unfinished tasks fails, the
        // third still gets the operation and the result is false. Finished tasks leave the result
        // as it is.
        for (const auto& entry : tasks) {
            if (!entry.second) {
                result = false;
            } else if (!isFinished(*entry.second) && !apply(*entry.second)) {
                result = false;
            }
        }
        return result;
    }
    // The id is compared with m_nGroupId, not m_nTaskId. The first match is in the order of the
    // map's text keys, where "10" precedes "9", and its outcome is returned at once.
    int groupId = 0;
    if (parseGroupId(taskId, groupId))
        for (const auto& entry : tasks)
            if (entry.second && entry.second->m_nGroupId == groupId && !isFinished(*entry.second))
                return apply(*entry.second);
    KD_LOG_INFO(engineLogger(), "changetaskstatus operateType: {}, formula not found taskId: {}, {}", operateType,
                taskId, requestId);
    return false;
}

}  // namespace se
