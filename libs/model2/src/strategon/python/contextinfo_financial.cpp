// ContextInfo.get_financial_data: financial-statement values of stocks, one value as of a bar or
// whole tables (or the raw records) over a range of dates.
#include "function/pyfunction.h"
#include "python/barmessage.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/pyfunctab.h"
#include "python/pythoncachedata.h"
#include "utils/DateTime.h"
#include "utils/StringHelper.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr char kReportTime[] = "report_time";

using TextPairs = PythonCacheData::TextPairs;

// The texts of the list, each split at its dot into (before, after), with their ascending set;
// false when an element does not split.
bool splitTexts(const py::list& list, std::set<std::string>& texts, TextPairs& pairs) {
    for (const py::handle element : list) {
        const std::string text = py::str(element);
        // The set drops duplicates and sorts, while pairs keeps the order and the repeats of the
        // list.
        texts.insert(text);
        std::string after;
        std::string before;
        // The part after the dot comes out first, as a market does for a stock: "600000.SH" is
        // stored as ("600000", "SH"), and a field text as (table, column). On failure the outputs
        // keep the elements already split, so the caller must discard them.
        if (!splitStockCode(text, after, before)) return false;
        pairs.emplace_back(before, after);
    }
    return true;
}

// Midnight of a date text "YYYYMMDD"; -1 for any other text.
int64_t dateTime(const std::string& text) {
    const int64_t seconds = utils::dateToSeconds(text);
    return seconds < 0 ? -1 : seconds * 1000;
}

}  // namespace

// Loads the whole series of a column once per key, then looks up the value for the bar's time in
// the cached copy. An empty market or code means the context's own stock, and an unknown time kind
// gives NaN.
double ContextInfo::getFinancialValue(const std::string& table, const std::string& column, const std::string& market,
                                      const std::string& code, const std::string& timeKind, int barIndex) {
    const bool reportTime = timeKind == kReportTime;
    if (!reportTime && timeKind != "announce_time") return kNaN;
    const std::string stockMarket = market.empty() ? this->market : market;
    const std::string stockCode = code.empty() ? stockcode : code;
    int64_t time = 0;
    if (!bar_timetags.empty()) {
        // The bar is clamped into the range covered by both the tick count and the loaded tags.
        // With 100 ticks and 80 tags, last is 79, so bar 90 reads tag 79; a negative current bar
        // reads tag 0. Without tags the time stays 0.
        const int last = std::min(time_tick_size.get(), static_cast<int>(bar_timetags.size())) - 1;
        const int bar = barIndex == -1 ? current_bar.get() : barIndex;
        time = bar_timetags[static_cast<size_t>(std::max(0, std::min(bar, last)))];
    }
    // The two time kinds date the same column differently, so the suffix keeps their series in
    // separate cache entries.
    const std::string key = stockCode + "." + stockMarket + ":" + table + "." + column + (reportTime ? "_report_time" : "");
    auto cached = financial_cache.find(key);
    if (cached == financial_cache.end()) {
        std::vector<std::pair<int64_t, double>> values;
        if (const auto subscriber = quote_subscriber.get()) {
            if (reportTime) {
                std::map<int64_t, std::pair<int64_t, double>> records;
                subscriber->queryFinancialRecords(table, column, 0, stockMarket, stockCode, records);
                // The map key is the report time; the announce time in record.second.first is not
                // needed here.
                for (const auto& record : records) values.emplace_back(record.first, record.second.second);
            } else {
                subscriber->queryFinancialSeries(table, column, 0, stockMarket, stockCode, values);
            }
        }
        // An empty series is cached as well, so this warning is not repeated for the key while its
        // entry remains, and the source is not asked again.
        if (!reportTime && values.empty()) {
            py::object context = findPyContext();
            // The fallback wraps this object by reference, so Python does not take ownership of a
            // context that C++ holds.
            sendBarMessage("[系统][WARNING]本地未找到有效财务数据",
                           context.is_none() ? py::cast(this, py::return_value_policy::reference) : context);
        }
        cached = financial_cache.emplace(key, std::move(values)).first;
    }
    const std::vector<std::pair<int64_t, double>>& values = cached->second;
    // Finds the first entry at or after the bar's time, which relies on the series being in
    // ascending order of time.
    const auto found = std::find_if(values.begin(), values.end(), [time](const auto& entry) { return entry.first >= time; });
    // Takes the last value announced strictly before the bar. With entries at 10, 20 and 30, time
    // 20 gives the value of 10 and time 35 that of 30; time 10 or an empty series gives NaN.
    if (!reportTime) return found == values.begin() ? kNaN : std::prev(found)->second;
    if (found == values.end()) return kNaN;
    // By report time the value is that of the first report dated at or after the bar. When this is
    // the earliest report held, it counts only if it lies no later than the end of the bar's
    // quarter plus 1; otherwise the bar precedes the data.
    if (found == values.begin() && found->first > getQuarterEnd(time) + 1) return kNaN;
    return found->second;
}

// Raw mode returns the stored records nested by stock and field, while the other mode returns one
// table over trading days. Texts that do not split, an empty stock list or an unusable range give
// an empty dict.
py::dict ContextInfo::getFinancialTable(const py::list& fieldList, const py::list& stockList,
                                        const std::string& startDate, const std::string& endDate,
                                        const std::string& reportType, const std::string& dataType, bool rawData) {
    py::dict result;
    std::set<std::string> fieldTexts;
    std::set<std::string> stockTexts;
    TextPairs fields;  // (table, column)
    TextPairs stocks;  // (code, market)
    if (!splitTexts(fieldList, fieldTexts, fields) || !splitTexts(stockList, stockTexts, stocks) || stocks.empty())
        return result;
    const bool reportTime = reportType == kReportTime;
    // Dates that are no "YYYYMMDD" texts make no range.
    const int64_t start = dateTime(startDate);
    // The end is the midnight that opens the end date, so a record stamped later on that day falls
    // outside the range. Equal start and end dates are accepted.
    const int64_t end = dateTime(endDate);
    if (start < 0 || end < 0 || end < start) return result;

    if (rawData) {
        const bool listLayout = utils::toLower(dataType) == "list";
        const auto subscriber = quote_subscriber.get();
        for (const auto& stock : stocks) {
            py::dict stockDict;
            for (const auto& field : fields) {
                std::map<int64_t, std::pair<int64_t, double>> records;
                // Without a subscriber the records stay empty, and the field still appears in the
                // result with empty containers.
                if (subscriber) subscriber->queryFinancialRecords(field.first, field.second, 0, stock.second, stock.first, records);
                py::list times;
                py::list values;
                py::dict byTime;
                for (const auto& record : records) {
                    // Iteration follows the report time, so announce times may come out of order.
                    // If two reports share an announce time, the list layout keeps both values,
                    // while the dict keeps only that of the later report.
                    const int64_t time = reportTime ? record.first : record.second.first;
                    if (time < start || time > end) continue;
                    times.append(time);
                    values.append(record.second.second);
                    byTime[py::int_(time)] = record.second.second;
                }
                py::list pair;
                pair.append(times);
                pair.append(values);
                stockDict[py::str(field.first + "." + field.second)] = listLayout ? py::object(pair) : py::object(byTime);
            }
            result[py::str(stock.first + "." + stock.second)] = stockDict;
        }
        return result;
    }

    std::string key;
    for (const std::string& text : fieldTexts) key += text;
    for (const std::string& text : stockTexts) key += text;
    key += startDate + endDate + (reportTime ? "_report_time" : "");
    const auto subscriber = quote_subscriber.get();
    // The trading days of the first stock's market serve as the dates for all stocks in the call.
    const std::vector<int64_t> tradingDays = subscriber ? subscriber->getTradingDates(stocks.front().second)
                                                        : std::vector<int64_t>();
    if (tradingDays.empty()) return result;
    std::vector<int64_t> days;
    py::list dates;
    for (const int64_t day : tradingDays)
        if (day >= start && day <= end) {
            days.push_back(day);
            dates.append(std::to_string(utils::millisecondsToDate(day)));
        }
    if (days.empty()) {
        // No trading day in the range: the first one after it stands for it, as a time tag.
        const auto after = std::upper_bound(tradingDays.begin(), tradingDays.end(), end);
        if (after == tradingDays.end()) return result;
        days.push_back(*after);
        dates.append(*after);
    }
    // Without a cache instance the table stays empty, and the result still carries its four
    // entries, with no rows under "value".
    PythonCacheData::FinancialTable table;
    if (PythonCacheData* const cache = PythonCacheData::instance()) {
        if (reportTime)
            cache->getFinancialDataWithReportTime(stocks, fields, days, key, table);
        else
            cache->getFinancialData(stocks, fields, days, key, table);
    }
    py::list columns;
    for (const auto& field : fields) columns.append(field.second);
    py::list rows;
    for (const auto& row : table) {
        py::list values;
        for (const double value : row) values.append(value);
        rows.append(values);
    }
    result["field"] = columns;
    result["date"] = dates;
    // This is the caller's own list object, not a copy, so later changes to it show up in the
    // result.
    result["stock"] = stockList;
    result["value"] = rows;
    // Cached tables are kept between bars and dropped at the last one, after the rows have been
    // turned into Python lists. Raw requests and the early returns above do not reach this step.
    if (last_bar != 0)
        if (PythonCacheData* const cache = PythonCacheData::instance()) cache->clearFinancialCache();
    return result;
}

}  // namespace se
