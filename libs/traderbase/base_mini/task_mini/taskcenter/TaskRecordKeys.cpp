/*
 * Builds the text keys under which task and order records are stored, and gets the task id back by
 * splitting an order key at the same separator. Writing and reading rest on one layout: a part
 * added to or dropped from orderRecordKey moves the position at which taskIdOfOrderKey looks.
 */
#include "taskcenter/TaskRecordKeys.h"

#include "recbag/RecordKey.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

namespace kdservice {
namespace {

// Counted from 0: day 0, tag 1, account parts 2 to 6, task id 7.
constexpr std::size_t TASK_ID_PART = 7;

std::vector<std::string> splitAtSeparator(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t found = text.find(KEY_SPLITTER, begin);
        if (found == std::string::npos) {
            parts.push_back(text.substr(begin));
            return parts;
        }
        // Empty parts are kept, so a missing value does not shift those after it.
        parts.push_back(text.substr(begin, found - begin));
        begin = found + KEY_SPLITTER.size();
    }
}

// The leading decimal digits as an int, saturated; 0 without any.
int leadingDecimal(const std::string& text) {
    int64_t value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace

std::string taskRecordKey(const std::string& tasksTag, int taskId) {
    return tasksTag + KEY_SPLITTER + std::to_string(taskId);
}

std::string orderRecordKey(const std::string& ordersTag, const std::string& accountKey, int taskId,
                           const boost::shared_ptr<CZuOrderTag>& tag) {
    // The account key already ends in a separator, so none is added before the task id.
    std::string key = ordersTag + KEY_SPLITTER + accountKey + std::to_string(taskId) + KEY_SPLITTER;
    if (tag) key += tag->m_strSessionTag + KEY_SPLITTER + std::to_string(tag->m_nRequestId);
    else key += KEY_SPLITTER;
    return key;
}

std::string recordsUnderPattern(const std::string& prefix) {
    std::string pattern;
    for (const char c : prefix + KEY_SPLITTER) {
        // strchr also finds the terminating zero, hence the test for '\0' first.
        if (c != '\0' && std::strchr("\\^$.|?*+()[]{}", c)) pattern += '\\';
        pattern += c;
    }
    return pattern + ".*";
}

bool taskIdOfOrderKey(const std::string& key, int& taskId) {
    const auto parts = splitAtSeparator(key);
    if (parts.size() <= TASK_ID_PART) return false;
    taskId = leadingDecimal(parts[TASK_ID_PART]);
    return true;
}

}  // namespace kdservice
