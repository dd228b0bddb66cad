// The context's tick dicts: the dicts of the cached tick and thousand-level records, converted once
// each, and the readers of get_market_data and get_history_data built on them.
#include "motorlib/CacheDataType.h"
#include "motorlib/DataRequest.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/pythoncachedata.h"
#include "python/tickdicts.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

// Turns cached tick and thousand-level records into Python dicts and serves them by time tag. A
// reader first checks the requested fields, then brings the series' dicts in tick_series up to
// date, and last looks up a dict for each time tag it takes from market_timetags. The dicts
// outlive the call, so a later refresh converts only what lies beyond the newest one. The refresh
// has to come before the lookup, which reads no records itself.
constexpr int kTickKind = 3000;
constexpr int kThousandKind = 1803;

// Takes the dict to fill, the record and its predecessor; the predecessor can be null, so a
// converter has to test it.
template <class Record>
using Convert = void (*)(py::dict&, const std::shared_ptr<Record>&, const std::shared_ptr<Record>&);

// Converts the records of [from, to] not converted yet into dicts. A record's previous one is the
// record before it in the read (missing when that is of another kind: the dict stays empty), a
// zero record for the first.
template <class Record>
void convertRecords(TickDictCache::Dicts& dicts, const quoter::TSMetaInfo& meta, int64_t from, int64_t to,
                    Convert<Record> convert) {
    PythonCacheData* const cache = PythonCacheData::instance();
    if (!cache) return;
    quoter::QuoterRecords records;
    cache->getMetaCacheData(meta, records, from, to);
    const auto zero = std::make_shared<Record>();
    for (size_t i = 0; i < records.size(); ++i) {
        const auto current = std::dynamic_pointer_cast<Record>(records[i]);
        // Of records with equal times the first one is kept. When a filled series is extended, the
        // read starts at its newest dict: with dicts up to 200, record 200 is skipped here but
        // still serves as predecessor of 300, which would otherwise be converted against the zero
        // record.
        if (!current || dicts.count(current->time) != 0) continue;
        const auto previous = i == 0 ? zero : std::dynamic_pointer_cast<Record>(records[i - 1]);
        py::dict dict;
        convert(dict, current, previous);
        dicts[current->time] = std::move(dict);
    }
}

}  // namespace

// Sets the range still to convert, from the newest dict to the current bar's time. The dicts must
// not be empty, as rbegin() is read unchecked. False means that the bar has no time or that the
// dicts already reach it.
bool ContextInfo::dictExtension(const quoter::TSMetaInfo& meta, const TickDictCache::Dicts& dicts, int64_t& from,
                                int64_t& to) const {
    int64_t upper = 0;
    if (!currentBarTime(upper)) return false;
    // On long bars the limit moves on, so that ticks stamped after the bar's own time tag still
    // fall into the range.
    if (meta.m_nPeriod == 0 && period_ms > calendar::kLastMsOfDay) upper += calendar::kLastMsOfDay;
    from = dicts.rbegin()->first;
    to = upper;
    return from < upper;
}

void ContextInfo::refreshTickDictCache(const quoter::TSMetaInfo& meta) {
    TickDictCache::Dicts& dicts = tick_series.series(meta);
    int64_t from = calendar::kCachedHistoryStart;
    int64_t to = calendar::kCachedHistoryEnd;
    // An empty series is read over the whole cached history, and again on the next call if that
    // read gave no dicts.
    if (!dicts.empty() && !dictExtension(meta, dicts, from, to)) return;
    convertRecords<quoter::QuoterAllData>(dicts, meta, from, to, &tickDataToDict);
}

void ContextInfo::refreshThousandDictCache(const quoter::TSMetaInfo& meta, int64_t from, int64_t to) {
    TickDictCache::Dicts& dicts = tick_series.series(meta);
    // The caller's range counts only while the series is empty; afterwards dictExtension
    // overwrites both ends.
    if (!dicts.empty() && !dictExtension(meta, dicts, from, to)) return;
    convertRecords<quoter::LevelThousandData>(dicts, meta, from, to, &thousandDataToDict);
}

bool ContextInfo::tickFieldServed(const std::string& field) const {
    if (klineFieldType(field) == CACHEDATA_QUOTER) return true;
    const std::string text = "[系统]ERROR获取分笔数据的时候,不支持'" + field + "'数据字段";
    if (output_callback) output_callback(text, STD_DATA_ERROR);
    DataRequest::sendMessage(23, text);
    return false;
}

py::object ContextInfo::tickDictAt(const quoter::TSMetaInfo& meta, int64_t time) const {
    const TickDictCache::Dicts* const dicts = tick_series.find(meta);
    if (!dicts || dicts->empty()) return py::dict();
    const auto found = dicts->find(time);
    // A time without a dict of its own gets the newest dict instead. The result refers to the
    // cached dict, not to a copy.
    return found != dicts->end() ? found->second : dicts->rbegin()->second;
}

void ContextInfo::fillTickBars(py::dict& stockDict, const quoter::TSMetaInfo& meta, const std::vector<int64_t>& list,
                               const std::set<std::string>& fields, int from, int last) const {
    for (int i = from; i <= last; ++i) {
        const int64_t time = list[static_cast<size_t>(i)];
        py::dict bar;
        // The field name only chooses the key; the value is the whole tick dict for each field.
        for (const std::string& field : fields) bar[py::str(field)] = tickDictAt(meta, time);
        std::string key;
        barTimeText(key, time, 0);
        stockDict[py::str(key)] = bar;
    }
}

void ContextInfo::fillTickMarketData(py::dict& stockDict, const std::string& market, const std::string& code,
                                     const std::set<std::string>& fields, int from, int last) {
    for (const std::string& field : fields)
        if (!tickFieldServed(field)) return;
    const quoter::TSMetaInfo meta{market, code, kTickKind, 0};
    refreshTickDictCache(meta);
    const std::vector<int64_t>& list = market_timetags[makeTimeTagKey(millisecondsToPeriod(0, kTickKind), code, market)];
    // A key not seen before creates an empty list, so last becomes -1 and no bar is filled. With 5
    // tags, a range of -2 to 9 becomes 0 to 4.
    last = std::min(last, static_cast<int>(list.size()) - 1);
    fillTickBars(stockDict, meta, list, fields, std::max(from, 0), last);
}

void ContextInfo::fillThousandMarketData(py::dict& stockDict, const std::string& market, const std::string& code,
                                         const std::set<std::string>& fields, int from, int last) {
    for (const std::string& field : fields)
        if (!tickFieldServed(field)) return;
    const quoter::TSMetaInfo meta{market, code, kThousandKind, 0};
    const std::vector<int64_t>& list =
        market_timetags[makeTimeTagKey(millisecondsToPeriod(0, kThousandKind), code, market)];
    last = std::min(last, static_cast<int>(list.size()) - 1);
    const int first = std::max(from, 0);
    // Keeps the list accesses below in range when there are no tags or the range starts past the
    // end.
    if (last < 0 || static_cast<size_t>(first) >= list.size()) return;
    // One record before the range, so that the first bar's record has its predecessor.
    const int64_t startTime = list[static_cast<size_t>(from >= 1 ? first - 1 : first)];
    // For a first fill with from 3 and last 5, the read starts at tag 2, whose record is converted
    // against the zero record.
    refreshThousandDictCache(meta, startTime, list[static_cast<size_t>(last)]);
    fillTickBars(stockDict, meta, list, fields, first, last);
}

void ContextInfo::getHistoryTickDicts(py::list& out, const std::string& market, const std::string& code,
                                      const std::string& field, int from, int last) {
    if (!tickFieldServed(field)) return;
    const quoter::TSMetaInfo meta{market, code, kTickKind, 0};
    refreshTickDictCache(meta);
    const std::vector<int64_t>& list = market_timetags[makeTimeTagKey(millisecondsToPeriod(0, kTickKind), code, market)];
    last = std::min(last, static_cast<int>(list.size()) - 1);
    for (int i = std::max(from, 0); i <= last; ++i) out.append(tickDictAt(meta, list[static_cast<size_t>(i)]));
}

}  // namespace se
