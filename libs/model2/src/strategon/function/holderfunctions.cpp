/*
 * Builds per-stock dictionaries of top-ten holders, holder counts and daily turnover rates from
 * DataCenter queries. getTop10Holder walks a stock's periods in the order given, and holderPeriod
 * compares each with the one before through share and ratio maps that the caller carries forward.
 * getHolderNumber filters reports by time into eight parallel lists. turnoverRate joins daily bar
 * volumes with the circulating capital in force on each day.
 */
#include "function/holderfunctions.h"

#include "feedwell/DataCenter.h"
#include "function/pyfunction.h"
#include "quoter/KLineData.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"

#include <climits>
#include <cstdlib>
#include <map>

namespace py = pybind11;

namespace se {
namespace {

constexpr int64_t kDayMs = 86400000;
// A previous ratio at or below this counts as zero, so holderPeriod does not divide by it.
constexpr double kRatioTolerance = 1e-5;
const char* const kUnchanged = "不变";
const char* const kChanged = "改变";
const char* const kNew = "新进";

// The market and code of a holder function's entry; false for one to skip.
bool holderStock(const std::string& stock, std::string& market, std::string& code) {
    // The split's return value is not consulted; the lengths of the two parts decide whether the
    // entry is used.
    splitStockCode(stock, market, code);
    return market.size() >= 2 || code.size() >= 6;
}

// One period's ten lists, each holder's change against the previous period's shares and ratios
// (both empty for the stock's first period); the period's own shares and ratios go to current.
py::list holderPeriod(const std::vector<std::vector<std::string>>& rows, const std::map<std::string, int64_t>& previousShares,
                      const std::map<std::string, double>& previousRatios, std::map<std::string, int64_t>& currentShares,
                      std::map<std::string, double>& currentRatios) {
    // Lists 0 to 6 hold the row's columns, 7 the kind of change, 8 the share difference and 9 the
    // relative ratio change. Each accepted row appends once to every list, which keeps the ten
    // aligned by index.
    py::list lists[10];
    for (const auto& row : rows) {
        if (row.size() != 7) continue;
        // The shortened name is also the key of the share and ratio maps, so periods are compared
        // by that form.
        const std::string name = truncateUtf8(row[0], 200);
        const long long shares = std::atoll(row[2].c_str());
        const double ratio = std::atof(row[4].c_str());
        const auto previous = previousShares.find(name);
        // Equal share counts mean unchanged even when the ratio moved, and both differences are
        // then reported as 0.
        if (previous != previousShares.end() && previous->second == shares) {
            lists[7].append(kUnchanged);
            lists[8].append(0);
            lists[9].append(0.0);
        } else if (previous != previousShares.end()) {
            const auto previousRatio = previousRatios.find(name);
            const double before = previousRatio == previousRatios.end() ? 0.0 : previousRatio->second;
            lists[7].append(kChanged);
            lists[8].append(static_cast<long long>(shares - previous->second));
            // The change is a fraction of the earlier ratio: going from 5.0 to 6.0 gives (6.0 -
            // 5.0) / 5.0 = 0.2. Without a usable earlier ratio the fixed value 100.0 is given.
            lists[9].append(before > kRatioTolerance ? (ratio - before) / before : 100.0);
        } else {
            // A holder new against a previous period, or any holder of the stock's first one.
            lists[7].append(previousShares.empty() ? kUnchanged : kNew);
            lists[8].append(0);
            lists[9].append(0);
        }
        lists[0].append(name);
        lists[1].append(truncateUtf8(row[1], 50));
        lists[2].append(shares);
        lists[3].append(truncateUtf8(row[3], 20));
        lists[4].append(ratio);
        lists[5].append(truncateUtf8(row[5], 100));
        lists[6].append(std::atoi(row[6].c_str()));
        // When a name occurs twice in one period, emplace keeps its first share count, while the
        // assignment below keeps its last ratio.
        currentShares.emplace(name, shares);
        currentRatios[name] = ratio;
    }
    py::list period;
    for (auto& list : lists) period.append(list);
    return period;
}

std::string periodText(int64_t ms) { return utils::d8_secondToDateTimeString(ms / 1000); }

}  // namespace

py::dict getTop10Holder(const std::vector<std::string>& stocks, const std::string& selector, const std::string& start,
                        const std::string& end, const std::string& extra) {
    const int64_t startMs = timeTextToMillisecondsLoose(start);
    const int64_t endMs = timeTextToMillisecondsLoose(end);
    py::dict result;
    std::string utf8Selector = selector;
    utils::safeGbk2Utf8(utf8Selector);
    for (const std::string& stock : stocks) {
        std::string market, code;
        if (!holderStock(stock, market, code)) continue;
        DataCenter::Top10Periods periods;
        DataCenter::instance().getTop10ShareHolder(market, code, utf8Selector, extra, periods);
        // Each stock starts without a previous period: its first one is compared with nothing.
        std::map<std::string, int64_t> previousShares, currentShares;
        std::map<std::string, double> previousRatios, currentRatios;
        py::dict stockPeriods;
        for (const auto& period : periods) {
            // Runs for periods outside the requested range as well, so that the first one inside
            // it is compared with its real predecessor instead of being taken for the stock's
            // first.
            py::list lists = holderPeriod(period.second, previousShares, previousRatios, currentShares, currentRatios);
            // The current maps become the previous ones for the next pass. A moved-from map has
            // unspecified contents, so both are cleared before they are filled again.
            previousShares = std::move(currentShares);
            previousRatios = std::move(currentRatios);
            currentShares.clear();
            currentRatios.clear();
            if (period.first >= startMs && period.first <= endMs) stockPeriods[py::str(periodText(period.first))] = lists;
        }
        // A stock with no period in the range still gets its key, with an empty dictionary.
        result[py::str(code + "." + market)] = stockPeriods;
    }
    return result;
}

py::dict getHolderNumber(const std::vector<std::string>& stocks, const std::string& start, const std::string& end,
                         const std::string& extra) {
    const int64_t startMs = timeTextToMillisecondsLoose(start);
    const int64_t endMs = timeTextToMillisecondsLoose(end);
    py::dict result;
    for (const std::string& stock : stocks) {
        std::string market, code;
        if (!holderStock(stock, market, code)) continue;
        const std::string key = code + "." + market;
        DataCenter::HolderReports reports;
        DataCenter::instance().getHolderNumber(market, code, extra, reports);
        // List 0 repeats the stock key, list 1 holds the report time and lists 2 to 7 the report's
        // six numbers, so one index describes one report.
        py::list lists[8];
        for (const auto& report : reports) {
            // Reports without exactly six values are dropped whole; the loop below indexes all six
            // without a further check.
            if (report.second.size() != 6 || report.first < startMs || report.first > endMs) continue;
            lists[0].append(key);
            lists[1].append(periodText(report.first));
            for (size_t i = 0; i < 6; ++i) lists[2 + i].append(std::atoll(report.second[i].c_str()));
        }
        py::dict stockLists;
        // The keys are the integers 0 to 7, not texts, and are present even when no report fell
        // into the range.
        for (int i = 0; i < 8; ++i) stockLists[py::int_(i)] = lists[i];
        result[py::str(key)] = stockLists;
    }
    return result;
}

py::dict turnoverRate(const std::vector<std::string>& stocks, const std::string& start, const std::string& end) {
    py::dict result;
    DataCenter& center = DataCenter::instance();
    if (!center.getQuoteSubscriber()) return result;
    const int64_t startMs = timeTextToMillisecondsLoose(start);
    const int64_t endMs = timeTextToMillisecondsLoose(end);
    for (const std::string& stock : stocks) {
        std::string market, code;
        splitStockCode(stock, market, code);
        // Built before the market is converted, so the result is keyed by the market as the caller
        // wrote it, while the queries use the converted one.
        const std::string key = code + "." + market;
        market = exchangeToMarketCode(market);
        quoter::TRegionInfo region;
        // Asks for the bars from time 0 up to the end with no practical limit on their number; the
        // requested start is applied later, through lower_bound.
        region.m_start.m_nTime = 0;
        region.m_end.m_nTime = endMs;
        region.m_nCount = INT_MAX;
        quoter::QuoterRecords bars;
        center.queryHistoryBars(quoter::TSMetaInfo{market, code, 3001, kDayMs}, region, 0, bars);
        std::map<int64_t, double> capital;
        center.queryFinancialField("CAPITALSTRUCTURE", "circulating_capital", 0, market, code, capital);
        // A stock lacking bars or capital data is left out of the result altogether.
        if (bars.empty() || capital.empty()) continue;
        // The first bar of each time: the days of the grid start, start + 1 day, ... are looked up in it.
        std::map<int64_t, int64_t> volumes;
        // Records of another type fail the cast and are skipped.
        for (const auto& record : bars)
            if (const auto* bar = dynamic_cast<const quoter::KLineData*>(record.get()))
                volumes.emplace(bar->time, bar->volume);
        py::dict rates;
        for (auto bar = volumes.lower_bound(startMs); bar != volumes.end() && bar->first <= endMs; ++bar) {
            // Keeps bars a whole number of days after the start. From a midnight start, a bar two
            // days on is 172800000 ms away and passes; one a second later leaves a remainder of
            // 1000 and is skipped. A start with a time of day shifts this grid. Negative volumes
            // are skipped too.
            if ((bar->first - startMs) % kDayMs != 0 || bar->second < 0) continue;
            // upper_bound finds the first capital entry after the bar, so the one before it is in
            // force that day. When even the first entry is later, there is none and the capital
            // counts as 0.
            const auto after = capital.upper_bound(bar->first);
            const double circulating = after == capital.begin() ? 0.0 : std::prev(after)->second;
            // The rate is a percentage: volume 2000000 against capital 100000000 gives 2.0. Zero
            // capital gives 0.0 instead of a division by zero.
            const double rate = circulating == 0.0 ? 0.0 : static_cast<double>(bar->second) * 100.0 / circulating;
            // Accepted bars lie at least a day apart, so no two of them share a date key.
            rates[py::int_(utils::d8_secondToDate(bar->first / 1000))] = rate;
        }
        result[py::str(key)] = rates;
    }
    return result;
}

}  // namespace se
