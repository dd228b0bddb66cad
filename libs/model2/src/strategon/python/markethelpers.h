#pragma once
// Market predicates, calendar arithmetic and option-name tests of the engine. The predicates
// compare the whole market code, exactly and case-sensitively; the calendar works on epoch
// milliseconds in the markets' time zone (UTC+8), with signed 64-bit arithmetic whose division
// truncates toward zero. None keeps state; any thread may call them.
#include "utils/DateTime.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
inline bool isHgtMarket(const std::string& m) { return m == "HGT" || m == "SSEHKEX"; }
inline bool isSgtMarket(const std::string& m) { return m == "SGT" || m == "SZSEHKEX"; }

namespace calendar {
constexpr int64_t kLocalOffsetMs = 28800000;
constexpr int64_t kDayMs = 86400000;
constexpr int64_t kLastMsOfDay = kDayMs - 1;
// The whole history the market-data cache may hold: 1990-01-01 to 2038-01-19 11:13:52 local time.
constexpr int64_t kCachedHistoryStart = 631123200000;
constexpr int64_t kCachedHistoryEnd = 2147483632000;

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

// The bar end times of one market and bar length: the bar ends within one trading day (built from
// the market's daily sessions) on every trading day of its calendar, and a cursor that is placed on
// the bar holding an instant and walked back bar by bar. The user fills sessions, period, market
// and tradingDays, then calls build; the grid shares sessions and tradingDays and changes neither.
struct BarTimeGrid {
    // Open offset to close offset of each session, in ms from the trading day's local midnight; a
    // negative offset lies in the evening before (a night session).
    std::shared_ptr<std::map<int64_t, int64_t>> sessions;
    int64_t period = 0;     // bar length, ms
    int64_t firstOpen = 0;  // open offset of the earliest session, set by build
    std::string market;
    std::shared_ptr<std::vector<int64_t>> tradingDays;  // local midnights, ascending
    size_t dayCursor = 0;
    std::vector<int64_t> barOffsets;  // bar end offsets of one trading day, ascending
    size_t barCursor = 0;

    // Fills barOffsets; false without a calendar, without sessions for a bar shorter than a day, or
    // for a bar length of 0 or less or longer than a day.
    bool build() {
        constexpr int64_t kMinute = 60000;
        if (!tradingDays || period <= 0 || (period != calendar::kDayMs && !sessions)) return false;
        barOffsets.clear();
        if (period >= calendar::kDayMs) {
            if (period != calendar::kDayMs) return false;
            barOffsets.push_back(0);  // a daily bar ends at its trading day's midnight
            return true;
        }
        if (!sessions->empty()) {
            firstOpen = sessions->begin()->first;
            // The one-minute series of these markets carry a bar stamped at the opening instant.
            if (period == kMinute && (isStockMarket(market) || isCffexMarket(market) || isStockOptionMarket(market) ||
                                      isHgtMarket(market) || isSgtMarket(market) || market == "HK"))
                barOffsets.push_back(firstOpen);
        }
        for (const auto& session : *sessions) {
            int64_t end = session.first;
            while (end + period <= session.second) {
                end += period;
                barOffsets.push_back(end);
            }
            if (end < session.second) barOffsets.push_back(session.second);  // a short bar at the close
        }
        return true;
    }

    // Places the cursors on the first bar that ends after t.
    void seek(int64_t t) {
        dayCursor = 0;
        barCursor = 0;
        if (!tradingDays || tradingDays->empty() || barOffsets.empty()) return;
        const std::vector<int64_t>& days = *tradingDays;
        int64_t key = t - firstOpen;
        if (firstOpen < 0) {
            // A Friday night session, or the weekend after it, belongs to the Monday trading day.
            int64_t u = t;
            if (localWeekday(u - firstOpen) == 6) u += 2 * calendar::kDayMs;
            if (localWeekday(u - firstOpen) == 0) u += calendar::kDayMs;
            key = u - firstOpen;
        }
        const size_t after = static_cast<size_t>(std::upper_bound(days.begin(), days.end(), key) - days.begin());
        if (after == 0) return;
        dayCursor = after - 1;
        const int64_t midnight = days[dayCursor];
        const int64_t gap = dayCursor == 0 ? midnight : days[dayCursor - 1] + calendar::kDayMs;
        const int64_t offset = t >= midnight ? t - midnight : (t < gap ? t - gap : -1);
        barCursor = static_cast<size_t>(std::upper_bound(barOffsets.begin(), barOffsets.end(), offset) -
                                        barOffsets.begin());
        if (barCursor == barOffsets.size()) {
            ++dayCursor;
            barCursor = 0;
        }
    }

    // One bar back; from a day's first bar to the last bar of the trading day before. Not while
    // atBegin holds.
    void stepBack() {
        if (barCursor == 0) {
            --dayCursor;
            barCursor = barOffsets.size() - 1;
        } else {
            --barCursor;
        }
    }

    bool atBegin() const { return dayCursor == 0 && barCursor == 0; }

    // The end time of the bar under the cursors; a bar of the evening before ends after the
    // calendar midnight that follows the previous trading day.
    int64_t current() const {
        const int64_t offset = barOffsets[barCursor];
        if (offset >= 0 || dayCursor == 0) return (*tradingDays)[dayCursor] + offset;
        return (*tradingDays)[dayCursor - 1] + calendar::kDayMs + offset;
    }

    // The bar end times inside [from, to], ascending; none when the grid cannot be built.
    std::vector<int64_t> barTimes(int64_t from, int64_t to) {
        std::vector<int64_t> times;
        if (to < from || !build()) return times;
        seek(to);
        if (atBegin()) return times;
        stepBack();
        while (true) {
            const int64_t time = current();
            if (time < from) break;
            times.push_back(time);
            if (atBegin()) break;
            stepBack();
        }
        std::reverse(times.begin(), times.end());
        return times;
    }

private:
    // 0 Sunday ... 6 Saturday, of the local day that holds t.
    static int localWeekday(int64_t t) {
        return static_cast<int>(((t + calendar::kLocalOffsetMs) / calendar::kDayMs + 4) % 7);
    }
};

}  // namespace se
