#pragma once
// Market predicates, calendar arithmetic and option-name tests of the engine. The predicates
// compare the whole market code, exactly and case-sensitively; the calendar works on epoch
// milliseconds in the markets' time zone (UTC+8), with signed 64-bit arithmetic whose division
// truncates toward zero. None keeps state; any thread may call them.
#include "utils/DateTime.h"

#include <cstdint>
#include <string>

namespace se {

inline bool isCffexMarket(const std::string& m) { return m == "IF" || m == "CFFEX"; }
inline bool isShfeMarket(const std::string& m) { return m == "SF" || m == "SHFE"; }
inline bool isDceMarket(const std::string& m) { return m == "DF" || m == "DCE"; }
inline bool isCzceMarket(const std::string& m) { return m == "ZF" || m == "CZCE"; }
inline bool isGfexMarket(const std::string& m) { return m == "GF" || m == "GFEX"; }
inline bool isIneMarket(const std::string& m) { return m == "INE"; }

inline bool isCommodityFutureMarket(const std::string& m) {
    return isDceMarket(m) || isCzceMarket(m) || isShfeMarket(m) || isGfexMarket(m);
}

inline bool isFutureMarket(const std::string& m) { return isCommodityFutureMarket(m) || isCffexMarket(m) || isIneMarket(m); }

inline bool isStockMarket(const std::string& m) {
    return m == "SH" || m == "SZ" || m == "BJ" || m == "SSE" || m == "SZSE";
}

inline bool isStockOptionMarket(const std::string& m) { return m == "SHO" || m == "SZO"; }

namespace calendar {
constexpr int64_t kLocalOffsetMs = 28800000;
constexpr int64_t kDayMs = 86400000;
constexpr int64_t kLastMsOfDay = kDayMs - 1;

// The last millisecond of the local date YYYYMMDD.
inline int64_t endOfDate(int date) { return utils::timeToMilliseconds(date, 0) + kLastMsOfDay; }
}  // namespace calendar

// Local midnight of the day that holds t.
inline int64_t getDayStart(int64_t t) { return t - (t + calendar::kLocalOffsetMs) % calendar::kDayMs; }

// 1 Monday ... 7 Sunday (the epoch's first day was a Thursday).
inline int getWeekday(int64_t t) {
    const int weekday = static_cast<int>(((t + calendar::kLocalOffsetMs) / calendar::kDayMs + 4) % 7);
    return weekday == 0 ? 7 : weekday;
}

// The last millisecond of the Sunday that closes t's week (Monday to Sunday).
inline int64_t getWeekEnd(int64_t t) {
    const int64_t day = (t + calendar::kLocalOffsetMs) / calendar::kDayMs;
    return day * calendar::kDayMs + (7 - getWeekday(t)) * calendar::kDayMs + 57599999;
}

// The last millisecond of t's local month.
inline int64_t getMonthEnd(int64_t t) {
    const int date = utils::millisecondsToDate(t);
    const int year = date / 10000;
    const int month = date % 10000 / 100;
    const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
    int lastDay = 31;
    if (month == 2)
        lastDay = leap ? 29 : 28;
    else if (month == 4 || month == 6 || month == 9 || month == 11)
        lastDay = 30;
    return calendar::endOfDate(date / 100 * 100 + lastDay);
}

// The last millisecond of 31 March, 30 June, 30 September or 31 December of t's local year.
inline int64_t getQuarterEnd(int64_t t) {
    const int date = utils::millisecondsToDate(t);
    const int month = date % 10000 / 100;
    const int monthDay = month <= 3 ? 331 : month <= 6 ? 630 : month <= 9 ? 930 : 1231;
    return calendar::endOfDate(date / 10000 * 10000 + monthDay);
}

// The last millisecond of 30 June for a local date before July, else of 31 December.
inline int64_t getHalfYearEnd(int64_t t) {
    const int date = utils::millisecondsToDate(t);
    return calendar::endOfDate(date / 10000 * 10000 + (date % 10000 < 700 ? 630 : 1231));
}

inline int64_t getYearEnd(int64_t t) { return calendar::endOfDate(utils::millisecondsToDate(t) / 10000 * 10000 + 1231); }

// Option names in GBK: a call holds "购" (0xB9 0xBA), or else the letter C; a put holds "沽"
// (0xB9 0xC1), or else the letter P. The tests search raw bytes and are not exclusive.
inline bool isCallOptionName(const std::string& name) {
    return name.find("\xB9\xBA") != std::string::npos || name.find('C') != std::string::npos;
}
inline bool isPutOptionName(const std::string& name) {
    return name.find("\xB9\xC1") != std::string::npos || name.find('P') != std::string::npos;
}

}  // namespace se
