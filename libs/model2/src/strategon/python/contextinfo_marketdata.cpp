// ContextInfo.get_market_data: the script's bulk read of bar values (and tick dicts) of several
// stocks over a time range and a bar count, and the time helpers it addresses bars with.
#include "enginelog.h"
#include "function/pyfunction.h"
#include "motorlib/CacheDataType.h"
#include "motorlib/DataRequest.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/metaidbyname.h"
#include "python/pythoncachedata.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

// Turns a script's time range and bar count into index ranges on ascending time lists, then reads
// the cache for each index. getMarketData resolves the "follow" defaults, parses the times and
// prepares the stocks, then hands over to doGetMarketData. That method fixes one upper time bound
// for the call, narrows it per stock, and converts it to a last index, using alignToPeriodBar when
// no end time was given. Times are epoch milliseconds, and 0 stands for a bound that was not
// given.
constexpr int64_t kWeekMs = 604800000;
// These lengths are nominal (30, 90, 180 and 365 days) and serve as labels for the switch in
// alignToPeriodBar. The real ends come from the calendar, so they must not be added to a time to
// reach the next bar.
constexpr int64_t kMonthMs = 2592000000;
constexpr int64_t kQuarterMs = 7776000000;
constexpr int64_t kHalfYearMs = 15552000000;
constexpr int64_t kYearMs = 31536000000;
// A commodity future's day bar holds the night session from 21:00 of the evening before.
constexpr int64_t kNightSessionStart = 75600000;

// The digits at the start of text as a number (0 without any), limited to the range of int.
int leadingNumber(const std::string& text) {
    // strtoll stops at the first character that is no digit, so "093000.500" gives 93000. The
    // clamp keeps an overlong text from wrapping in the cast to int.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

bool hasNightSession(const std::string& market) { return isCommodityFutureMarket(market) || isIneMarket(market); }

// Index of the last time <= bound, -1 for none.
int lastAtOrBefore(const std::vector<int64_t>& list, int64_t bound) {
    // The list must be ascending. For {10, 20, 30} a bound of 20 gives index 1 and a bound of 5
    // gives -1.
    return static_cast<int>(std::upper_bound(list.begin(), list.end(), bound) - list.begin()) - 1;
}

}  // namespace

// Reads eight date digits, then the time digits, then milliseconds after a dot:
// "20240105093000.500" becomes date 20240105, time 93000 and 500 ms. A text of up to eight
// characters is a date at midnight, and an empty one gives 0. The digits after the dot are a plain
// count, so ".5" adds 5 ms, not 500.
int64_t parseDateTimeText(const std::string& text) {
    if (text.empty()) return 0;
    const size_t dot = text.find('.');
    const int64_t milliseconds = dot == std::string::npos ? 0 : leadingNumber(text.substr(dot + 1));
    if (text.size() <= 8) return utils::timeToMilliseconds(leadingNumber(text), 0);
    return utils::timeToMilliseconds(leadingNumber(text.substr(0, 8)), leadingNumber(text.substr(8))) + milliseconds;
}

// Gives the time stamp of the period's bar that a time belongs to, in the calendar of the given
// market. A period without a rule here, or an intraday one without known bar offsets, returns the
// time unchanged.
int64_t ContextInfo::alignToPeriodBar(const std::string& market, int64_t time, int64_t periodMs) const {
    // The local offset is added only to find the time of day. Subtracting that from the unshifted
    // time leaves local midnight, still in epoch milliseconds.
    const int64_t timeOfDay = (time + calendar::kLocalOffsetMs) % calendar::kDayMs;
    const int64_t dayStart = time - timeOfDay;
    if (periodMs < calendar::kDayMs) {
        const auto subscriber = quote_subscriber.get();
        std::vector<int64_t> offsets = subscriber ? subscriber->getBarOffsets(market, periodMs) : std::vector<int64_t>();
        if (offsets.empty()) return time;
        std::sort(offsets.begin(), offsets.end());
        // A session closing at 23:59:59 closes its last bar at midnight.
        const auto lastSecond = std::find(offsets.begin(), offsets.end(), calendar::kDayMs - 1000);
        if (lastSecond != offsets.end()) *lastSecond = calendar::kDayMs;
        // The offsets are bar ends, so the first one at or after the time of day closes the bar
        // that holds it. After the last end of the day the last bar is kept.
        const auto next = std::lower_bound(offsets.begin(), offsets.end(), timeOfDay);
        if (next == offsets.end()) return dayStart + offsets.back();
        // A next end more than one period away means the time falls in a break, so the bar before
        // the break is taken. With one-minute bars ending at 11:30 and 13:01, 12:00 gives 11:30.
        // Before the day's first bar there is nothing earlier, and the first bar stands.
        if (dayStart + *next - time > periodMs && next != offsets.begin()) return dayStart + *std::prev(next);
        return dayStart + *next;
    }
    const int date = utils::millisecondsToDate(time);
    switch (periodMs) {
        case calendar::kDayMs:
            // After 21:00 a market with a night session already trades for the next day's bar.
            // Exactly 21:00 still counts to the current day.
            return dayStart + (hasNightSession(market) && timeOfDay > kNightSessionStart ? calendar::kDayMs : 0);
        case kWeekMs: {
            const int64_t day = (time + calendar::kLocalOffsetMs) / calendar::kDayMs;
            // The 144000000 ms are 40 hours. For a Friday, weekday 5, two days less 40 hours is
            // 08:00 UTC, which is 16:00 at UTC+8.
            return day * calendar::kDayMs - 144000000 + (7 - getWeekday(time)) * calendar::kDayMs;  // Friday 16:00
        }
        case kMonthMs:
            return getMonthEnd(time) - calendar::kLastMsOfDay;
        case kQuarterMs:
            return getQuarterEnd(time) - calendar::kLastMsOfDay;
        case kHalfYearMs:
            // 20240315 has month and day 315, below 700, and gives 20240630, while 20240801 gives
            // 20241231.
            return utils::timeToMilliseconds(date / 10000 * 10000 + (date % 10000 < 700 ? 630 : 1231), 0);
        case kYearMs:
            return utils::timeToMilliseconds(date / 10000 * 10000 + 1231, 0);
        default:
            return time;
    }
}

py::dict ContextInfo::getMarketData(const std::vector<std::string>& fields, const std::vector<std::string>& stocks,
                                    const std::string& startTime, const std::string& endTime, bool skipPaused,
                                    const std::string& period, const std::string& dividendType, int count) {
    py::dict result;
    const bool follow = period == "follow";
    const int64_t length = follow ? period_ms : periodToMilliseconds(period);
    std::string name = follow ? millisecondsToPeriod(period_ms, -1) : period;
    PythonCacheData* const cache = PythonCacheData::instance();
    // The name "exttick" survives only when the cache has the alternative ticks enabled. Otherwise
    // the request is served as plain "tick", and the new name also selects the time lists and the
    // tick reader later.
    if (!(cache && cache->isAlternativeTickEnabled()) && utils::toUpper(period) == "EXTTICK") name = "tick";
    const int dividendCode = dividendTypeCode(dividendType == "follow" ? dividend_type : dividendType);
    if (length < 0) {
        DataRequest::sendMessage(23, period + ":invalid getMarketData function argument!");
        return result;
    }
    // Sets drop repeated names and sort them, so the result follows sorted order, not the order of
    // the script's lists.
    const std::set<std::string> fieldSet(fields.begin(), fields.end());
    const int64_t start = parseDateTimeText(startTime);
    int64_t end = parseDateTimeText(endTime);
    const std::pair<int64_t, std::string> bars{length, name};
    std::set<std::string> stockSet;
    prepareStocks(stocks, stockSet, bars);
    if (stop_requested.get() || stockSet.empty() || fieldSet.empty()) return result;
    // On the context's own period, an end time may not reach past the last bar of the context. An
    // end of 0 stays 0 under the minimum and still means no end.
    if (!bar_timetags.empty() && length == period_ms) end = std::min(end, bar_timetags.back());
    doGetMarketData(result, stockSet, fieldSet, start, end, bars, dividendCode, count, skipPaused);
    return result;
}

// Fills out with one dict per stock, keyed by bar time for periods above 0. An unsupported bar
// field ends the whole call early, with out left as far as it was filled.
void ContextInfo::doGetMarketData(py::dict& out, const std::set<std::string>& stocks,
                                  const std::set<std::string>& fields, int64_t start, int64_t end,
                                  const std::pair<int64_t, std::string>& period, int dividendType, int count,
                                  bool skipPaused) {
    KD_LOG_DEBUG(engineLogger(),
                 "ContextInfo::doGetMarketData start, stockList:[{}, {}, {}], period:[{}, {}], region:[{}, {}, {}], "
                 "skip_paused:{}",
                 stocks.empty() ? std::string() : *stocks.begin(), stocks.empty() ? std::string() : *stocks.rbegin(),
                 stocks.size(), period.first, period.second, start, end, count, skipPaused);
    // Without any time range the count alone limits the read, so it is raised to at least 1. With
    // a range, a count below 1 means no limit by count.
    if (start == 0 && end == 0) count = std::max(count, 1);

    // The bound every stock's bars end at.
    int64_t callBound = -1;
    int64_t barTime = 0;
    if (end != 0) {
        // The end is cut to its whole second plus 1 ms, so 1704418200500 becomes 1704418200001. A
        // bar stamped on that second is included, later ticks within the second are not.
        callBound = (end / 1000) * 1000 + 1;
    } else if (currentBarTime(barTime)) {
        // An intraday bar is stamped at its end, so one millisecond earlier lies inside it. A
        // daily bar is stamped at the start of its day and is extended to the day's end, or to
        // 20:59:59.999 with a night session, which belongs to the next bar.
        if (period_ms < calendar::kDayMs)
            callBound = barTime - 1;
        else
            callBound = barTime + (hasNightSession(market) ? kNightSessionStart - 1 : calendar::kLastMsOfDay);
    }
    PythonCacheData* const cache = PythonCacheData::instance();
    const std::map<std::string, int64_t> latestTimes =
        cache ? cache->getLatestTimes(period.first) : std::map<std::string, int64_t>();
    const int metaId = getMetaIdByName(period.second);

    for (const std::string& stock : stocks) {
        std::string stockMarket;
        std::string code;
        splitStockCode(stock, stockMarket, code);
        // On these markets skipPaused reads by the market's bar list, so a stock that did not
        // trade in a bar still gets an entry for it, filled by the fallback price below.
        const bool byMarket = skipPaused && period.first != 0 &&
                              (isStockMarket(stockMarket) || isCffexMarket(stockMarket) ||
                               isStockOptionMarket(stockMarket));
        const std::vector<int64_t>& marketList = market_timetags[makeTimeTagKey(period.second, stockMarket, "")];
        const std::vector<int64_t>& stockList = market_timetags[makeTimeTagKey(period.second, stock, "")];
        const std::vector<int64_t>& list = byMarket ? marketList : stockList;

        // Each stock starts from the call's bound: one market's quotes lagging must not cut the
        // bars of the stocks after it.
        int64_t bound = callBound;
        const auto latest = latestTimes.find(stockMarket);
        if (latest != latestTimes.end() && latest->second > 0) bound = std::min(bound, latest->second);

        int last = -1;
        if (end != 0) {
            last = lastAtOrBefore(list, bound);
        } else {
            const int64_t aligned = alignToPeriodBar(stockMarket, bound, period.first);
            // An aligned time of 0 or less sets no usable limit, so the list is read to its end.
            if (aligned <= 0) {
                last = static_cast<int>(list.size()) - 1;
            } else if (period.first > period_ms) {
                // A longer bar is stamped at its end: the bar that holds the aligned time.
                const auto next = std::lower_bound(list.begin(), list.end(), aligned);
                // For {100, 200, 300} an aligned time of 150 gives index 1 and one of 350 gives
                // index 2. Before the first stamp only an exact match counts, so 50 gives -1.
                if (list.empty())
                    last = -1;
                else if (next == list.begin())
                    last = *next == aligned ? 0 : -1;
                else if (next == list.end())
                    last = static_cast<int>(list.size()) - 1;
                else
                    last = static_cast<int>(next - list.begin());
            } else {
                last = lastAtOrBefore(list, aligned);
            }
        }
        int firstFromStart = 0;
        if (start > 0) {
            const auto first = std::lower_bound(list.begin(), list.end(), start);
            // When no bar reaches the start time, last + 1 makes the range empty.
            firstFromStart = first == list.end() ? last + 1 : static_cast<int>(first - list.begin());
        }
        // With last 9, a count of 3 starts at index 7, while a count of 20 or of 0 starts at 0.
        // The later of this and the start time's index wins, so both limits hold.
        int from = count >= 1 && last - count + 1 >= 0 ? last - count + 1 : 0;
        from = std::max(from, firstFromStart);

        py::dict stockDict;
        if (from >= 0 && last >= from) {
            if (period.first == 0) {
                if (utils::toUpper(period.second) == "EXTTICK")
                    fillThousandMarketData(stockDict, stockMarket, code, fields, from, last);
                else
                    fillTickMarketData(stockDict, stockMarket, code, fields, from, last);
            } else {
                KD_LOG_DEBUG(engineLogger(), "ContextInfo::doGetMarketData build, stock:{}, region:([{}, {}], [{}, {}])",
                             code + "." + stockMarket, from, last, list[static_cast<size_t>(from)],
                             list[static_cast<size_t>(last)]);
                for (int i = from; i <= last; ++i) {
                    const int64_t time = list[static_cast<size_t>(i)];
                    py::dict bar;
                    for (const std::string& field : fields) {
                        bar[py::str(field)] = py::none();
                        const int type = klineFieldType(field);
                        // Fields are the same for every stock, so a bad one shows at the first bar
                        // read. Stocks handled before that had no bars and hold empty dicts.
                        if (type < CACHEDATA_OPEN || type > CACHEDATA_SETTLE) {
                            const std::string text = "获取K线数据的时候,不支持'" + field + "'数据字段";
                            if (output_callback) output_callback("[系统]ERROR" + text, STD_DATA_ERROR);
                            DataRequest::sendMessage(23, text);
                            return;
                        }
                        double value = 0.0;
                        const auto kind = static_cast<CACHEDATA_DATA_TYPE>(type);
                        // Unlike getHistoryData, a missing price is replaced whether or not
                        // skipPaused is set, so every bar carries a number for each field.
                        if (!cache || !cache->getLastPrice(stockMarket, code, value, time, period.first, dividendType,
                                                           kind, metaId))
                            value = cache ? cache->getValidPrice(stockMarket, code, time, period.first, dividendType,
                                                                 kind, metaId)
                                          : 0.0;
                        bar[py::str(field)] = value;
                    }
                    std::string key;
                    barTimeText(key, time, period.first);
                    stockDict[py::str(key)] = bar;
                }
            }
        }
        // A stock without bars in the range still gets its key, with an empty dict.
        out[py::str(stock)] = stockDict;
    }
}

}  // namespace se
