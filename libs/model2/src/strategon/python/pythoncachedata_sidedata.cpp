// The cache's side data: financial tables from the quote subscriber, growth-rate tables and
// turnover series from text files of the data folder.
#include "python/pythoncachedata.h"

#include "python/markethelpers.h"
#include "utils/DateTime.h"
#include "utils/FileHelper.h"
#include "utils/StringHelper.h"

#include <cstdlib>
#include <filesystem>
#include <limits>

namespace se {

using CacheLock = boost::unique_lock<boost::recursive_mutex>;

namespace {

// The paths are relative, so they resolve against the working directory of the process.
const char* const kAnnTimesFile = "../datadir/sollen/annTimeList.txt";
const char* const kGrowthRatesFile = "../datadir/sollen/historyAveGrowthRate.txt";
const char* const kGrowthUpdateMarker = "../datadir/sollen/update";
const char* const kTurnoverFolder = "../datadir/TURN/";
constexpr size_t kGrowthGroupSize = 5;  // a code and its four values

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The pieces of a text split at ",", without the last one (the empty piece after the final
// comma, or an unterminated rest).
std::vector<std::string> commaTerminatedPieces(const std::string& text) {
    // The text "7,8," gives 7 and 8, while "7,8" gives 7 alone: a file's last value counts only
    // when a comma follows it.
    std::vector<std::string> pieces;
    utils::split(pieces, text, ",");
    if (!pieces.empty()) pieces.pop_back();
    return pieces;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    utils::split(lines, text, "\n");
    // Lines that end in CR LF then read the same as lines that end in LF alone.
    for (auto& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

PythonCacheData::FinancialPairs bySeries(quoter::IQuoteSub& quotes, const std::pair<std::string, std::string>& field,
                                         const std::pair<std::string, std::string>& stock) {
    PythonCacheData::FinancialPairs pairs;
    // A stock is (code, market) but the query takes the market first, hence second before first.
    quotes.queryFinancialSeries(field.first, field.second, 0, stock.second, stock.first, pairs);
    return pairs;
}

PythonCacheData::FinancialPairs byRecords(quoter::IQuoteSub& quotes, const std::pair<std::string, std::string>& field,
                                          const std::pair<std::string, std::string>& stock) {
    std::map<int64_t, std::pair<int64_t, double>> records;
    quotes.queryFinancialRecords(field.first, field.second, 0, stock.second, stock.first, records);
    PythonCacheData::FinancialPairs pairs;
    // The map iterates by ascending time, the order the matching functions depend on; the first
    // member of each record is dropped and the second is the value.
    for (const auto& record : records) pairs.emplace_back(record.first, record.second.second);
    return pairs;
}

// Announcement time: each date takes the value in force at it.
void matchInForce(const PythonCacheData::FinancialPairs& pairs, const std::vector<int64_t>& dates,
                  std::vector<double>& row) {
    // The cursor only moves forward, so pairs and dates must both ascend, and pairs must hold at
    // least one entry, which queryFinancial ensures. Pairs (10, 1.0), (20, 2.0) with dates 5, 10,
    // 25 give NaN, 1.0, 2.0.
    size_t cursor = 0;
    for (const int64_t date : dates) {
        while (cursor + 1 < pairs.size() && pairs[cursor + 1].first <= date) ++cursor;
        row.push_back(pairs[cursor].first <= date ? pairs[cursor].second : kNaN);
    }
}

// Report time: each date takes the value of the last report at or before it; before the first
// report, the first report's value when it falls no later than the end of the date's quarter.
void matchReportPeriod(const PythonCacheData::FinancialPairs& pairs, const std::vector<int64_t>& dates,
                       std::vector<double>& row) {
    // Unlike in matchInForce, the cursor counts the pairs at or before the date: the value to use
    // is at cursor - 1, and 0 means that no report has come yet.
    size_t cursor = 0;
    for (const int64_t date : dates) {
        while (cursor < pairs.size() && pairs[cursor].first <= date) ++cursor;
        if (cursor == 0) {
            // If getQuarterEnd returns 99, a first report at 100 is still taken for this date, and
            // one at 101 gives NaN.
            const int64_t limit = getQuarterEnd(date) + 1;
            row.push_back(pairs[0].first <= limit ? pairs[0].second : kNaN);
        } else {
            row.push_back(pairs[cursor - 1].second);
        }
    }
}

// A market or code that names one file of one folder.
bool isPlainName(const std::string& name) {
    // The explicit length 3 puts the zero character into the searched set; without it the string
    // would end before that character. Two dots are refused anywhere in the name, so "a..b" fails
    // too.
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace

void PythonCacheData::getFinancialData(const TextPairs& stocks, const TextPairs& fields, const std::vector<int64_t>& dates,
                                       const std::string& key, FinancialTable& out) {
    // The cache looks at the key alone, so a caller must not use one key for both this variant and
    // the report-time one.
    queryFinancial(stocks, fields, dates, key, out, bySeries, matchInForce);
}

void PythonCacheData::getFinancialDataWithReportTime(const TextPairs& stocks, const TextPairs& fields,
                                                     const std::vector<int64_t>& dates, const std::string& key,
                                                     FinancialTable& out) {
    queryFinancial(stocks, fields, dates, key, out, byRecords, matchReportPeriod);
}

void PythonCacheData::queryFinancial(const TextPairs& stocks, const TextPairs& fields, const std::vector<int64_t>& dates,
                                     const std::string& key, FinancialTable& out, FinancialSource source,
                                     FinancialMatch match) {
    {
        // A hit returns the stored table without comparing stocks, fields or dates, so the key has
        // to identify all of them. The lock ends with this block: the queries below run without
        // it, and two threads that miss together both do the work.
        CacheLock lock(m_cacheLock);
        const auto cached = m_financialCache.find(key);
        if (cached != m_financialCache.end()) {
            out = cached->second;
            return;
        }
        m_financialCache.clear();
    }
    // The placeholder below needs dates.front(). With no dates, out keeps its content, although
    // the previous table is already dropped.
    if (dates.empty()) return;
    const std::shared_ptr<quoter::IQuoteSub> quotes = getQuoteSubscriber();
    FinancialTable table;
    for (const auto& field : fields) {
        std::vector<double> row;
        // The value of stock s at date d is at s * dates.size() + d: with 3 dates, the second
        // stock's second date is at index 4. This holds because each match call appends exactly
        // one value per date.
        row.reserve(stocks.size() * dates.size());
        for (const auto& stock : stocks) {
            FinancialPairs pairs = quotes ? source(*quotes, field, stock) : FinancialPairs();
            // A stock without data, or a missing quote subscriber, gets one NaN pair at the first
            // date. The matching functions then have an entry to read and yield NaN for every
            // date, which keeps the row at full length.
            if (pairs.empty()) pairs.emplace_back(dates.front(), kNaN);
            match(pairs, dates, row);
        }
        table.push_back(std::move(row));
    }
    // The caller gets a copy first, because the table itself is moved into the cache afterwards.
    out = table;
    CacheLock lock(m_cacheLock);
    m_financialCache[key] = std::move(table);
}

void PythonCacheData::clearFinancialCache() {
    // The mutex is recursive, so a thread that already holds the cache lock can call this.
    CacheLock lock(m_cacheLock);
    m_financialCache.clear();
}

std::vector<std::vector<int>> PythonCacheData::getHistoryAveGrowthRate(std::vector<std::string> codes, int64_t time,
                                                                      int currentBar) {
    // The error_code overloads report a missing file through their result instead of throwing.
    // remove is true only when it deleted the marker, so one marker causes one reload, and the
    // check is made at bar 0 alone.
    std::error_code ignored;
    // Nothing here produces new growth-rate files: a due reload reads the files that are there.
    const bool reload = currentBar == 0 && (std::filesystem::remove(kGrowthUpdateMarker, ignored) ||
                                            !std::filesystem::exists(kAnnTimesFile, ignored) ||
                                            !std::filesystem::exists(kGrowthRatesFile, ignored));
    // Empty tables are read at any bar, so a first call in the middle of a run finds data too.
    if (reload || m_annTimes.empty() || m_growthRanks.empty()) readGrowthRateFiles();

    int64_t chosen = 0;
    for (const int64_t annTime : m_annTimes) {
        if (time < annTime) {
            chosen = m_annTimes.front();
            break;
        }
        chosen = annTime;
    }
    // The result has one list per requested code, in the order of codes; an unknown code or time
    // gives an empty list. The lookups use find so that they add no entries to the tables.
    std::vector<std::vector<int>> values;
    const auto atTime = m_growthRanks.find(chosen);
    for (const auto& code : codes) {
        std::vector<int> list;
        if (atTime != m_growthRanks.end()) {
            const auto ofCode = atTime->second.find(code);
            if (ofCode != atTime->second.end()) list = ofCode->second;
        }
        values.push_back(std::move(list));
    }
    return values;
}

void PythonCacheData::readGrowthRateFiles() {
    // A reload replaces the tables: appended, the new lines would be filed under repeated times.
    m_annTimes.clear();
    m_growthRanks.clear();
    std::string text;
    if (utils::FileHelper::open(kAnnTimesFile, text)) {
        for (const auto& line : linesOf(text))
            for (const auto& piece : commaTerminatedPieces(line)) m_annTimes.push_back(std::atoll(piece.c_str()));
    }
    text.clear();
    // If this file cannot be read, the times stay but the ranks are empty, so the next
    // getHistoryAveGrowthRate call reads both files again.
    if (!utils::FileHelper::open(kGrowthRatesFile, text)) return;
    const std::vector<std::string> lines = linesOf(text);
    // The files are matched by position: line k holds the values for the k-th time. Lines beyond
    // the number of times are ignored, and without times nothing is filed.
    for (size_t k = 0; k < lines.size() && k < m_annTimes.size(); ++k) {
        const std::vector<std::string> pieces = commaTerminatedPieces(lines[k]);
        std::map<std::string, std::vector<int>>& ranks = m_growthRanks[m_annTimes[k]];
        // "A,1,2,3,4,B,5,6,7,8," files 1 to 4 under A and 5 to 8 under B. An incomplete last group
        // is skipped: with 7 pieces, the second group would need 10.
        for (size_t group = 0; group + kGrowthGroupSize <= pieces.size(); group += kGrowthGroupSize) {
            std::vector<int>& list = ranks[pieces[group]];
            for (size_t i = 1; i < kGrowthGroupSize; ++i) list.push_back(std::atoi(pieces[group + i].c_str()));
        }
    }
}

void PythonCacheData::loadTurnOverData(const std::string& market, const std::string& code,
                                       std::map<int64_t, double>& out) {
    if (!isPlainName(market) || !isPlainName(code)) return;
    std::string text;
    if (!utils::FileHelper::open(kTurnoverFolder + market + "/" + code + ".DAT", text)) return;
    // Cleared only now, so that the early returns above leave the caller's map as it was.
    out.clear();
    for (const auto& piece : commaTerminatedPieces(text)) {
        std::vector<std::string> parts;
        utils::split(parts, piece, ":");
        // "100:1.5,200:2.5," gives two entries. A piece that does not split into exactly two parts
        // is skipped, and emplace keeps the first rate when a time is repeated.
        if (parts.size() == 2) out.emplace(std::atoll(parts[0].c_str()), std::atof(parts[1].c_str()));
    }
}

}  // namespace se
