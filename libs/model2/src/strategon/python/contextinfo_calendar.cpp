// ContextInfo.get_divid_factors and get_trading_dates: a stock's corporate actions and the trading
// dates or bar times of a market or a stock over a range.
#include "enginelog.h"
#include "function/pyfunction.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "quoter/DividendRecord.h"
#include "quoter/TimeSeq.h"
#include "utils/DateTime.h"
#include "utils/Log.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

// A date "YYYYMMDD" or date-time "YYYYMMDDhhmmss" text as a time tag in bound; open (fallback)
// when empty. False for any other text.
bool rangeBound(const std::string& text, const quoter::TimeSeq& open, int64_t& bound) {
    if (text.empty()) {
        bound = open.m_nTime;
        return true;
    }
    return timeTextToMilliseconds(text, false, bound);
}

std::string dateText(int64_t time, int64_t periodMs) {
    return periodMs == calendar::kDayMs ? std::to_string(utils::millisecondsToDate(time))
                                        : std::to_string(utils::millisecondsToTime(time));
}

}  // namespace

namespace contextmethods {

// {time: [interest, stockBonus, stockGift, allotNum, allotPrice, gugai, dr]} of every action, or of
// the one whose time is exactly the date's midnight; a later action at the same time replaces the
// earlier one.
py::dict getDividFactors(ContextInfo& context, const std::string& stock, const std::string& date) {
    py::dict result;
    std::string market;
    std::string code;
    const auto subscriber = context.quote_subscriber.get();
    if (!splitStockCode(stock, market, code) || !subscriber) return result;
    const int64_t wanted = date.empty() ? -1 : utils::dateToSeconds(date) * 1000;
    std::map<int64_t, std::shared_ptr<quoter::DividendRecord>> byTime;
    for (const auto& record : subscriber->getDividendRecords(quoter::TSMetaInfo{market, code, 3001, calendar::kDayMs}))
        if (record) byTime[record->time] = record;
    for (const auto& entry : byTime) {
        if (wanted != -1 && entry.first != wanted) continue;
        const quoter::DividendRecord& r = *entry.second;
        py::list factors;
        factors.append(r.interest);
        factors.append(r.stockBonus);
        factors.append(r.stockGift);
        factors.append(r.allotNum);
        factors.append(r.allotPrice);
        factors.append(r.gugai);
        factors.append(r.dr);
        result[py::int_(entry.first)] = factors;
    }
    return result;
}

py::list getTradingDates(ContextInfo& context, const std::string& stockCode, const std::string& startDate,
                         const std::string& endDate, int nCount, const std::string& periodName) {
    py::list result;
    const int64_t ms = context.periodToMilliseconds(periodName);
    if (ms < 0) return result;
    const std::pair<int64_t, std::string> period{ms, periodName};
    int64_t start = 0;
    int64_t end = 0;
    // Dates that name no day find no data: an empty list, as for a stock without bars.
    const std::string* malformed = !rangeBound(startDate, quoter::TimeSeq::TIME_START2, start) ? &startDate
                                   : !rangeBound(endDate, quoter::TimeSeq::TIME_LASTED, end)   ? &endDate
                                                                                               : nullptr;
    if (malformed) {
        KD_LOG_WARN(engineLogger(), "ContextInfo::get_trading_dates malformed date text: '{}'", *malformed);
        return result;
    }
    const auto subscriber = context.quote_subscriber.get();

    if (!stockCode.empty() && stockCode.find('.') == std::string::npos) {
        // A market name: its trading days, whatever the bar position.
        std::vector<int64_t> days;
        if (subscriber)
            for (const int64_t day : subscriber->getTradingDates(stockCode))
                if (day >= start && day <= end) days.push_back(day);
        const size_t skip = nCount >= 0 && static_cast<size_t>(nCount) < days.size() ? days.size() - nCount : 0;
        for (size_t i = skip; i < days.size(); ++i) result.append(std::to_string(utils::millisecondsToDate(days[i])));
        return result;
    }

    std::string market = context.market;
    std::string code = context.stockcode;
    std::string stock = code + "." + market;
    if (!stockCode.empty()) {
        splitStockCode(stockCode, market, code);
        stock = stockCode;
    }
    if (context.requestData(market, code, period)) return result;
    const std::string key = makeTimeTagKey(periodName, stock, "");
    const int64_t barEnd = context.currentBarEnd(ms);
    context.buildMarketTimetags(market, period);
    const auto listed = context.market_timetags.find(key);
    if (listed == context.market_timetags.end() || listed->second.empty() || listed->second.back() < barEnd)
        context.getTimeTagList(market, code, period);
    const int bar = context.current_bar.get();
    if (endDate.empty() && bar >= 0 && static_cast<size_t>(bar) < context.bar_timetags.size())
        end = context.bar_timetags[static_cast<size_t>(bar)];

    const std::vector<int64_t>& list = context.market_timetags[key];
    auto first = start > 0 ? std::lower_bound(list.begin(), list.end(), start) : list.begin();
    auto last = end > 0 ? std::upper_bound(first, list.end(), end) : list.end();
    if (nCount >= 0 && nCount < last - first) first = last - nCount;
    for (auto it = first; it != last; ++it) result.append(dateText(*it, ms));
    return result;
}

}  // namespace contextmethods

}  // namespace se
