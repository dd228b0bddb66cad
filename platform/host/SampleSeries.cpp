#include "SampleSeries.h"

#include "quoter/KLineData.h"
#include "utils/DateTime.h"
#include "utils/FileHelper.h"
#include "utils/StringHelper.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

namespace host {
namespace {

constexpr int kKLineMetaId = 3001;
const char* const kHeader = "time,open,high,low,close,volume,amount,realtime";
const std::string kExtension = ".csv";

bool parseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool parseNumber(const std::string& text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// One data line into a bar; the empty text when it is well formed, else what is wrong.
std::string parseBar(const std::string& line, quoter::KLineData& bar, bool& realtime) {
    std::vector<std::string> fields;
    utils::split(fields, line, ",");
    if (fields.size() != 8) return "expected 8 fields, found " + std::to_string(fields.size());
    bar.time = utils::timeToMilliseconds(fields[0]);
    if (bar.time == -1) return "time \"" + fields[0] + "\" is not YYYYMMDD or YYYYMMDD hhmmss";
    const char* const names[] = {"open", "high", "low", "close"};
    double* const prices[] = {&bar.open, &bar.high, &bar.low, &bar.close};
    for (size_t i = 0; i < 4; ++i)
        if (!parseNumber(fields[i + 1], *prices[i])) return std::string(names[i]) + " \"" + fields[i + 1] + "\" is not a number";
    if (!parseNumber(fields[5], bar.volume)) return "volume \"" + fields[5] + "\" is not a whole number";
    if (!parseNumber(fields[6], bar.amount)) return "amount \"" + fields[6] + "\" is not a number";
    if (fields[7] != "0" && fields[7] != "1") return "realtime \"" + fields[7] + "\" is neither 0 nor 1";
    realtime = fields[7] == "1";
    return std::string();
}

}  // namespace

bool readSampleSeries(const std::string& path, SampleSeries& series, std::string& error) {
    std::string content;
    if (!utils::FileHelper::open(path, content)) {
        error = path + ": cannot be read";
        return false;
    }
    std::istringstream lines(content);
    std::string line;
    int number = 0;
    const auto fail = [&](const std::string& what) {
        error = path + " line " + std::to_string(number) + ": " + what;
        return false;
    };
    const auto nextLine = [&] {
        if (!std::getline(lines, line)) return false;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    if (!nextLine() || line != kHeader) return fail(std::string("the header must be \"") + kHeader + "\"");

    SampleSeries read;
    while (nextLine()) {
        if (line.empty()) continue;
        auto bar = std::make_shared<quoter::KLineData>();
        bool realtime = false;
        const std::string wrong = parseBar(line, *bar, realtime);
        if (!wrong.empty()) return fail(wrong);
        if (!read.bars.empty() && bar->time <= read.bars.back()->time)
            return fail("time \"" + line.substr(0, line.find(',')) + "\" is not later than the line before");
        if (!realtime && read.historyCount != read.bars.size())
            return fail("a history bar follows a realtime bar; realtime bars come last");
        read.bars.push_back(std::move(bar));
        if (!realtime) ++read.historyCount;
    }
    series = std::move(read);
    return true;
}

bool sampleMetaOfFileName(const std::string& fileName, quoter::TSMetaInfo& meta) {
    if (fileName.size() <= kExtension.size() ||
        fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return false;
    const std::string key = fileName.substr(0, fileName.size() - kExtension.size());
    const size_t periodAt = key.rfind('_');
    if (periodAt == std::string::npos || periodAt == 0) return false;
    const size_t kindAt = key.rfind('_', periodAt - 1);
    if (kindAt == std::string::npos) return false;
    const size_t marketAt = key.rfind('.', kindAt);
    if (marketAt == std::string::npos) return false;
    quoter::TSMetaInfo parsed;
    parsed.m_strCode = key.substr(0, marketAt);
    parsed.m_strMarket = key.substr(marketAt + 1, kindAt - marketAt - 1);
    int64_t kind = 0;
    if (!parseNumber(key.substr(kindAt + 1, periodAt - kindAt - 1), kind) || kind != kKLineMetaId) return false;
    parsed.m_nMetaId = kKLineMetaId;
    if (!parseNumber(key.substr(periodAt + 1), parsed.m_nPeriod) || parsed.m_nPeriod <= 0) return false;
    // The name must be exactly the key of what it names (no leading zeros, signs or empty parts).
    if (parsed.m_strCode.empty() || parsed.m_strMarket.empty() || parsed.getKey() != key) return false;
    meta = parsed;
    return true;
}

SampleFolder readSampleFolder(const std::string& folder) {
    SampleFolder result;
    std::error_code failure;
    std::filesystem::directory_iterator entries(folder, failure);
    if (failure) {
        result.errors.push_back(folder + ": cannot be listed: " + failure.message());
        return result;
    }
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(failure)) {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code unreadable;  // an entry whose type cannot be read is no sample file
        if (!entry.is_regular_file(unreadable) || entry.path().extension() != kExtension) continue;
        const std::string name = entry.path().filename().string();
        quoter::TSMetaInfo meta;
        if (!sampleMetaOfFileName(name, meta)) {
            result.errors.push_back(entry.path().string() +
                                    ": the name is not a K-line series key such as \"600000.SH_3001_86400000.csv\"");
            continue;
        }
        SampleSeries series;
        std::string error;
        if (readSampleSeries(entry.path().string(), series, error))
            result.series[meta] = std::move(series);
        else
            result.errors.push_back(error);
    }
    if (failure) result.errors.push_back(folder + ": listing stopped: " + failure.message());
    return result;
}

}  // namespace host
