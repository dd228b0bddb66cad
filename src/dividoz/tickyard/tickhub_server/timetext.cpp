#include "timetext.h"

#include "utils/DateTime.h"

#include <algorithm>

namespace se {
namespace {

constexpr long long kDayMs = 86400000;

int monthLength(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The number in text[at, at + count); the caller has checked that those are digits.
int digits(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// The millisecond part of the same floored second that millisecondsToTime shows, so a time before
// the epoch reads .999 and not .-1.
long long millisecondPart(long long ms) { return ((ms % 1000) + 1000) % 1000; }

}  // namespace

bool parseTimeText(const std::string& text, bool endOfDay, long long& ms) {
    if (text.size() != 8 && text.size() != 14) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int year = std::clamp(digits(text, 0, 4), 1900, 2100);
    const int month = std::clamp(digits(text, 4, 2), 1, 12);
    const int day = std::clamp(digits(text, 6, 2), 1, monthLength(year, month));
    const bool withTime = text.size() == 14;
    const int hour = withTime ? std::clamp(digits(text, 8, 2), 0, 24) : 0;
    const int minute = withTime ? std::clamp(digits(text, 10, 2), 0, 59) : 0;
    const int second = withTime ? std::clamp(digits(text, 12, 2), 0, 59) : 0;
    long long result = utils::timeToSeconds(year, month, day, hour, minute, second) * 1000;
    if (endOfDay && !withTime) result += kDayMs - 1;
    ms = result;
    return true;
}

std::string formatTimeByPeriod(long long ms, long long periodMs) {
    if (periodMs < 0) return std::string();
    if (periodMs >= kDayMs) return std::to_string(utils::millisecondsToDate(ms));
    const std::string time = std::to_string(utils::millisecondsToTime(ms));
    if (periodMs > 0) return time;
    return time + "." + std::to_string(millisecondPart(ms));
}

std::string fullTickTimeText(long long ms) {
    // YYYYMMDDhhmmss: the date, then the time of day read as the number hhmmss.
    const std::string time = std::to_string(utils::millisecondsToTime(ms));
    std::string text = time;
    if (time.size() > 8) text = time.substr(0, 8) + " " + utils::getStrTimeByTime(std::stoi(time.substr(8)));
    const long long millis = millisecondPart(ms);
    if (millis != 0) text += "." + std::to_string(millis);
    return text;
}

}  // namespace se
