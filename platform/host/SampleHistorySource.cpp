/*
 * Serves download requests by copying rows between two local folders, filtered by time. A series
 * is first parsed in full as a sample series, a finance table only has its header checked, and
 * then both go through the same range copy. That copy collects its output in memory and writes it
 * once at the end, so a bad row leaves the stored file as it was.
 */
#include "SampleHistorySource.h"

#include "SampleFile.h"
#include "SampleSeries.h"
#include "utils/DateTime.h"
#include "utils/FileHelper.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace host {
namespace {

constexpr const char* kFinanceHeader = "reportTime,announceTime,column,value";

// Copies the header line and every row whose first field, a time text, lies in [start, end] from
// the source file to the target file. False, target unchanged, when the source cannot be read, a
// row's time cannot be read (failure names the file and the line) or the target cannot be written.
bool copyRowsInRange(const std::string& source, const std::string& target, int64_t start, int64_t end,
                     std::string& failure) {
    SampleFile file(source, failure);
    if (!file.readable()) return false;
    std::string line, copied;
    if (!file.next(line)) return file.fail("no header line");
    copied = line + "\n";
    while (file.next(line)) {
        if (line.empty()) continue;
        // Without a comma find gives npos and the whole line is taken as the time. The check below
        // comes before the range test, so an unreadable time fails the copy wherever the row
        // stands.
        const int64_t time = utils::timeToMilliseconds(line.substr(0, line.find(',')));
        if (time < 0) return file.fail("the row's time is no YYYYMMDD or YYYYMMDD hhmmss");
        if (time >= start && time <= end) copied += line + "\n";
    }
    // When no row lies in the range, the target still gets the header line alone and the copy
    // succeeds.
    if (utils::FileHelper::write(target, copied)) return true;
    failure = "cannot write " + target;
    return false;
}

bool isFile(const std::string& path) {
    std::error_code unreadable;
    return std::filesystem::is_regular_file(path, unreadable);
}

}  // namespace

SampleHistorySource::SampleHistorySource(std::string sourceFolder, std::string storeFolder)
    : m_strSource(std::move(sourceFolder)), m_strStore(std::move(storeFolder)) {
    std::error_code failure;
    std::filesystem::create_directories(m_strStore + "/finance", failure);
}

bool SampleHistorySource::fetchSeries(const quoter::TSMetaInfo& key, int64_t start, int64_t end,
                                      std::string& failure) {
    const std::string name = key.getKey() + ".csv";
    const std::string source = m_strSource + "/" + name;
    if (!isFile(source)) {
        failure = "the source has no series " + key.getKey();
        return false;
    }
    // The parsed series itself is not used; reading it keeps a malformed file from reaching the
    // store.
    SampleSeries series;
    if (!readSampleSeries(source, series, failure)) return false;
    return copyRowsInRange(source, m_strStore + "/" + name, start, end, failure);
}

bool SampleHistorySource::fetchFinanceTables(const std::string& market, const std::string& code,
                                             const std::vector<int>& tableIds, int64_t start, int64_t end,
                                             std::string& failure) {
    bool fetchedAny = false;
    for (const int id : tableIds) {
        const std::string name = code + "." + market + "_" + std::to_string(id) + ".csv";
        const std::string source = m_strSource + "/finance/" + name;
        // A table the source lacks is skipped, so one found table is enough for success. A failure
        // at a later table ends the call but leaves the tables already copied in the store.
        if (!isFile(source)) continue;
        std::string header;
        SampleFile file(source, failure);
        if (!file.next(header) || header != kFinanceHeader)
            return file.fail(std::string("the header line is not ") + kFinanceHeader);
        if (!copyRowsInRange(source, m_strStore + "/finance/" + name, start, end, failure)) return false;
        fetchedAny = true;
    }
    if (!fetchedAny) failure = "the source has no financial data of the asked tables";
    return fetchedAny;
}

}  // namespace host
