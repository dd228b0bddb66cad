/*
 * Converts between epoch seconds or milliseconds and calendar dates and times at a fixed UTC+8,
 * whatever the time zone of the machine. Dates are held as YYYYMMDD and times as hhmmss, as
 * numbers or text. Calendar fields go through localToEpochSeconds, instants come back through
 * epochSecondsToLocal, and the public functions wrap these two with packing, parsing or a change
 * of unit. Number fields out of range carry over, while text is checked strictly and gives -1 when
 * it does not fit.
 */
#include "utils/DateTime.h"

#include "utils/Clock.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace utils {
namespace {

constexpr int64_t kZoneOffsetSeconds = 8 * 3600;
constexpr int64_t kSecondsPerDay = 86400;

// Floor division and the matching non-negative remainder, for instants before the epoch.
constexpr int64_t floorDiv(int64_t a, int64_t b) {
    // Plain division rounds toward zero; floorDiv(-1, 1000) takes off one more and gives -1, the
    // second that holds that millisecond.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
constexpr int64_t floorMod(int64_t a, int64_t b) {
    const int64_t r = a % b;  // not a - floorDiv(a, b) * b, whose product overflows near INT64_MIN
    return r != 0 && ((r < 0) != (b < 0)) ? r + b : r;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), month 1..12.
constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so that a leap day is the last day of its year and shifts no
    // later month.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0: March 1 gives 0, and February 29 gives 337 + 28 = 365.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the days from 0000-03-01 to
    // 1970-01-01.
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    int64_t year;
    int month;
    int day;
};

// Inverse of daysFromCivil, over the same March-based years and 400-year eras.
CivilDate civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // The leap days are taken out before dividing by 365. For the last day of an era, 146096 - 100
    // + 4 - 1 = 145999 gives year 399, where plain division would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Local (UTC+8) calendar fields to epoch seconds; fields out of range carry over.
constexpr int64_t localToEpochSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                      int64_t second) {
    // Month 13 of 2023 becomes January 2024, and month 0 becomes December of the year before.
    year += floorDiv(month - 1, 12);
    month = floorMod(month - 1, 12) + 1;
    // Counting from the first of the month lets the day run over: January 32 is February 1, and
    // day 0 is the last day of the previous month.
    const int64_t days = daysFromCivil(year, month, 1) + day - 1;
    return days * kSecondsPerDay + hour * 3600 + minute * 60 + second - kZoneOffsetSeconds;
}

// The instants the number and text forms can hold: their year has four digits. Later instants,
// the unset marker INT64_MAX among them, read as the last second of year 9999, earlier ones as
// the first second of year 1.
constexpr int64_t kFirstSecond = localToEpochSeconds(1, 1, 1, 0, 0, 0);
constexpr int64_t kLastSecond = localToEpochSeconds(9999, 12, 31, 23, 59, 59);

struct LocalDateTime {
    int date;  // YYYYMMDD
    int time;  // hhmmss
};

LocalDateTime epochSecondsToLocal(int64_t seconds) {
    // Clamping comes before the offset is added, since INT64_MAX plus eight hours would overflow.
    const int64_t local = std::clamp(seconds, kFirstSecond, kLastSecond) + kZoneOffsetSeconds;
    const int64_t secondOfDay = floorMod(local, kSecondsPerDay);
    const CivilDate civil = civilFromDays(floorDiv(local, kSecondsPerDay));
    const int64_t date = civil.year * 10000 + civil.month * 100 + civil.day;
    // Second 45296 of the day gives 12 hours, 34 minutes and 56 seconds, packed as 123456.
    const int64_t time = secondOfDay / 3600 * 10000 + secondOfDay / 60 % 60 * 100 + secondOfDay % 60;
    return {static_cast<int>(date), static_cast<int>(time)};
}

// Seconds to milliseconds; an instant beyond the int64 milliseconds saturates to the end of the
// range (INT64_MAX is the unset marker of the latest time).
int64_t secondsToMilliseconds(int64_t seconds) {
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
    if (seconds > kLimit) return std::numeric_limits<int64_t>::max();
    if (seconds < -kLimit) return std::numeric_limits<int64_t>::min();
    return seconds * 1000;
}

// Splits the packed numbers without checking them, so 20240230 is read as March 1, 2024.
int64_t dateTimeToEpochSeconds(int64_t date, int64_t time) {
    return localToEpochSeconds(date / 10000, date / 100 % 100, date % 100, time / 10000, time / 100 % 100,
                               time % 100);
}

bool isLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int daysInMonth(int64_t year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads `count` decimal digits at `pos`; false when any is not a digit.
bool readDigits(const std::string& text, size_t pos, size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// The order of the tests matters: the month is known to be in range before daysInMonth uses it.
bool parseDate(const std::string& text, int& year, int& month, int& day) {
    return text.size() == 8 && readDigits(text, 0, 4, year) && readDigits(text, 4, 2, month) &&
           readDigits(text, 6, 2, day) && year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

// Takes hhmmss or hh:mm:ss. The fields are compared only after all of them were read, and a leap
// second of 60 is refused.
bool parseClock(const std::string& text, int& hour, int& minute, int& second) {
    bool ok = false;
    if (text.size() == 6) {
        ok = readDigits(text, 0, 2, hour) && readDigits(text, 2, 2, minute) && readDigits(text, 4, 2, second);
    } else if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
        ok = readDigits(text, 0, 2, hour) && readDigits(text, 3, 2, minute) && readDigits(text, 6, 2, second);
    }
    return ok && hour <= 23 && minute <= 59 && second <= 59;
}

// A date text, or a date text, one blank and a clock text; -1 when the text is of neither form.
int64_t parseDateTimeSeconds(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() > 8) {
        // A text of nine characters leaves an empty clock part, which parseClock refuses. A date
        // alone leaves the time at midnight.
        if (text[8] != ' ' || !parseClock(text.substr(9), hour, minute, second)) return -1;
    }
    if (!parseDate(text.substr(0, 8), year, month, day)) return -1;
    return localToEpochSeconds(year, month, day, hour, minute, second);
}

int64_t nowMs() { return clockSource()->nowMs(); }

}  // namespace

double getTime() { return static_cast<double>(nowMs()) / 1000.0; }

double clock() { return getTime(); }

double clockMSec() { return static_cast<double>(nowMs()); }

// Rounding down matters before the epoch: -28800001 ms is one millisecond before local midnight
// and gives 19691231, where truncation would give 19700101.
int millisecondsToDate(int64_t ms) { return epochSecondsToLocal(floorDiv(ms, 1000)).date; }

int64_t millisecondsToTime(int64_t ms) {
    const LocalDateTime local = epochSecondsToLocal(floorDiv(ms, 1000));
    // Widened before multiplying, as the 14-digit result does not fit an int: 0 ms gives
    // 19700101080000.
    return int64_t{local.date} * 1000000 + local.time;
}

void millisecondsToTime(int64_t ms, int& date, int& time) { d8_secondToDateTime(floorDiv(ms, 1000), date, time); }

int64_t timeToSeconds(int year, int month, int day, int hour, int minute, int second) {
    return localToEpochSeconds(year, month, day, hour, minute, second);
}

int64_t timeToSeconds(const std::string& text) { return parseDateTimeSeconds(text); }

int64_t timeToMilliseconds(int year, int month, int day, int hour, int minute, int second) {
    return secondsToMilliseconds(timeToSeconds(year, month, day, hour, minute, second));
}

int64_t timeToMilliseconds(int date, int time) { return secondsToMilliseconds(dateTimeToEpochSeconds(date, time)); }

int64_t timeToMilliseconds(const std::string& text) {
    const int64_t seconds = parseDateTimeSeconds(text);
    // The failure value is passed on as it is; scaled, it would turn into -1000.
    return seconds == -1 ? -1 : secondsToMilliseconds(seconds);
}

// The length test turns away texts with a clock part, which the parser would accept.
int64_t dateToSeconds(const std::string& date) { return date.size() == 8 ? parseDateTimeSeconds(date) : -1; }

void secondsToTime(int64_t seconds, int& date, int& time) { d8_secondToDateTime(seconds, date, time); }

void d8_secondToDateTime(int64_t seconds, int& date, int& time) {
    const LocalDateTime local = epochSecondsToLocal(seconds);
    date = local.date;
    time = local.time;
}

int d8_secondToDate(int64_t seconds) { return epochSecondsToLocal(seconds).date; }

int d8_secondToTime(int64_t seconds) { return epochSecondsToLocal(seconds).time; }

std::string d8_secondToDateTimeString(int64_t seconds) {
    const LocalDateTime local = epochSecondsToLocal(seconds);
    // Zero padding keeps the text at 14 characters: the time 80000 is written as "080000".
    return fmt::format("{:08}{:06}", local.date, local.time);
}

int64_t d8_datetimeToSecond(int date, int time) { return dateTimeToEpochSeconds(date, time); }

bool isToday(int date) { return millisecondsToDate(nowMs()) == date; }

std::string getFormatedCurrentDate() { return std::to_string(millisecondsToDate(nowMs())); }

std::string getStrTimeByTime(int time) {
    // 93005 gives "09:30:05".
    return fmt::format("{:02}:{:02}:{:02}", time / 10000, time / 100 % 100, time % 100);
}

}  // namespace utils
