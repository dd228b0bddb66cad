/*
 * Turns rows and columns of the data center into dictionaries for scripts. getFactorDatas
 * validates its whole input first, then picks trading dates from a market calendar and fetches the
 * factor values for them. The other two read static rows through staticRows and replay them in key
 * order: index changes accumulate into member lists, and mark changes become periods that end
 * where the next one starts.
 */
#include "function/factorfunctions.h"

#include "feedwell/DataCenter.h"
#include "function/pyfunction.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"
#include "utils/StringHelper.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <set>

namespace py = pybind11;

namespace se {
namespace {

const char* const kIndexMembersKey = "SH_XXXXXX_2012_86400000";
const char* const kSpecialTreatmentKey = "SH_XXXXXX_2011_86400000";
// Stands as the end date of a stock's latest mark, which has no following change to end it.
const char* const kOpenEnd = "20380119";

DataCenter::StaticRows staticRows(const std::string& key, const std::string& code) {
    DataCenter::StaticRows rows;
    kolm::getHistoryStaticData(key, code, rows);
    return rows;
}

// The trading dates of the range: those from start to end, or the first after start alone when
// none lies inside; empty when none is left.
std::list<int64_t> rangeDates(const std::vector<int64_t>& calendar, int64_t start, int64_t end) {
    // lo is the first date not before start and hi the first one after end, so the calendar must
    // be ascending. With dates 4, 5, 8, the range 6 to 7 puts both at 8 and yields 8 alone; 9 to
    // 10 puts both at the end and yields nothing. The caller must have ruled out end < start, or
    // lo could lie behind hi.
    const auto lo = std::lower_bound(calendar.begin(), calendar.end(), start);
    const auto hi = std::upper_bound(calendar.begin(), calendar.end(), end);
    if (lo == hi) return lo == calendar.end() ? std::list<int64_t>() : std::list<int64_t>{*lo};
    return std::list<int64_t>(lo, hi);
}

}  // namespace

py::dict getFactorDatas(const std::vector<std::string>& factors, const std::vector<std::string>& stocks,
                        const std::string& startDate, const std::string& endDate) {
    if (factors.empty() || stocks.empty()) return py::dict();
    std::string factorKey, stockKey;
    std::set<std::string> tables;
    std::list<std::string> fields;
    py::list fieldNames;
    for (const std::string& factor : factors) {
        factorKey += factor;
        std::string utf8 = factor;
        utils::safeGbk2Utf8(utf8);
        std::string field, table;
        // The second argument receives the part after the dot, here the field, just as it receives
        // the market of a stock code. One malformed factor rejects the whole call.
        if (!splitStockCode(utf8, field, table)) return py::dict();
        tables.insert(utils::toUpper(table));
        // The result shows the field as written, while the query gets it in lower case and its
        // table in upper case. Repeated tables collapse in the set; repeated fields stay, in input
        // order.
        fieldNames.append(field);
        fields.push_back(utils::toLower(field));
    }
    std::list<std::pair<std::string, std::string>> stockList;
    for (const std::string& stock : stocks) {
        stockKey += stock;
        std::string market, code;
        if (!splitStockCode(stock, market, code)) return py::dict();
        // The pair is (code, market), so second is the market when the list is read below.
        stockList.emplace_back(code, market);
    }
    // A text that is no date (-1 seconds) gives no range rather than one from the epoch.
    const int64_t startSeconds = utils::dateToSeconds(startDate);
    const int64_t endSeconds = utils::dateToSeconds(endDate);
    if (startSeconds < 0 || endSeconds < 0) return py::dict();
    const int64_t start = startSeconds * 1000, end = endSeconds * 1000;
    if (end < start) return py::dict();

    DataCenter& center = DataCenter::instance();
    // The first stock's market decides the data horizon and the calendar for the whole call. The
    // list cannot be empty here, because empty input returned at the top.
    const std::string& market = stockList.front().second;
    // A cache key is built only when the range ends within the market's data horizon; a range
    // reaching beyond it is passed with an empty key.
    const std::string cacheKey =
        end <= center.getDataHorizon(market) ? factorKey + stockKey + startDate + endDate : std::string();
    std::vector<int64_t> calendar;
    center.getMarketTradingDates(calendar, market);
    const std::list<int64_t> dates = rangeDates(calendar, start, end);
    if (dates.empty()) return py::dict();

    std::vector<std::list<double>> values;
    center.getFactorData(stockList, tables, fields, dates, cacheKey, values);
    py::list valueLists;
    for (const auto& list : values) valueLists.append(py::cast(std::vector<double>(list.begin(), list.end())));
    py::dict result;
    result["field"] = fieldNames;
    result["date"] = py::cast(std::vector<int64_t>(dates.begin(), dates.end()));
    result["value"] = valueLists;
    return result;
}

py::dict getHistoryIndexWeight(const std::string& indexCode) {
    std::map<std::string, std::vector<std::pair<std::string, int>>> changes;  // key -> (member, flag)
    // Column 1 is the change key, column 0 the member and column 2 the flag; shorter rows are
    // skipped. The map replays the keys in ascending text order, and rows of one key keep their
    // order.
    for (const auto& row : staticRows(kIndexMembersKey, indexCode))
        if (row.size() >= 3) changes[row[1]].emplace_back(row[0], std::atoi(row[2].c_str()));
    py::dict result;
    std::vector<std::string> members;
    for (const auto& change : changes) {
        for (const auto& entry : change.second) {
            // A positive flag adds the member, any other removes it, and removing an absent one
            // does nothing. If the first key adds X and Y and the second removes X and adds Z, the
            // results are [X, Y] and [Y, Z].
            if (entry.second > 0) {
                members.push_back(entry.first);
            } else {
                const auto found = std::find(members.begin(), members.end(), entry.first);
                if (found != members.end()) members.erase(found);
            }
        }
        // The cast copies the current members into a new Python list, so later changes do not
        // alter the entries already stored.
        result[py::str(change.first)] = py::cast(members);
    }
    return result;
}

py::dict getStStatus(const std::string& stockCode) {
    std::map<std::string, std::string> marks;  // start -> mark
    // When two rows have the same start, the later one replaces the mark.
    for (const auto& row : staticRows(kSpecialTreatmentKey, stockCode))
        if (row.size() >= 3) marks[row[0]] = row[2];
    std::map<std::string, std::vector<std::vector<std::string>>> periods;  // mark -> [start, end]
    for (auto mark = marks.begin(); mark != marks.end(); ++mark) {
        const auto next = std::next(mark);
        // A period ends at the start of the next mark, whichever that is. Mark 1 from 20200101 and
        // mark 2 from 20210101 give [20200101, 20210101] for "ST" and [20210101, 20380119] for
        // "*ST".
        periods[mark->second].push_back({mark->first, next == marks.end() ? kOpenEnd : next->first});
    }
    static const std::map<std::string, std::string> kMarkNames{{"1", "ST"}, {"2", "*ST"}, {"3", "PT"}};
    py::dict result;
    for (const auto& period : periods) {
        const auto name = kMarkNames.find(period.first);
        // A mark outside the table is left out of the result, but its start has already ended the
        // period before it.
        if (name != kMarkNames.end()) result[py::str(name->second)] = py::cast(period.second);
    }
    return result;
}

}  // namespace se
