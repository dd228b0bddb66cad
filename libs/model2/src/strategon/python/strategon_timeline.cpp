// The data time line of a run: the merges of arrived data and what the host reads of it.
#include "engineloops.h"
#include "python/strategon.h"

#include <boost/thread/locks.hpp>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <exception>
#include <iterator>


namespace se {

void Strategon::countRequestedMeta(const quoter::TSMetaInfo& meta) {
    if (m_pSyncCache->requestedKeys.insert(metaKey(meta)).second) ++m_pSyncCache->requestedCount;
}

void Strategon::mergeHistory(const quoter::QuoterRecords& records) {
    CPythonSyncCache& line = *m_pSyncCache;
    line.historyMerged = true;
    if (records.empty()) return;

    std::vector<int64_t> collected;
    collected.reserve(records.size());
    for (const auto& record : records) {
        if (line.tickLike == 1 && record->time < line.startTime) continue;
        collected.push_back(record->time);
    }
    if (line.times.empty()) {
        line.times = std::move(collected);
    } else {
        // Bars already held keep their place; only times after the last bar are new.
        const auto later = std::upper_bound(collected.begin(), collected.end(), line.times.back());
        line.times.insert(line.times.end(), later, collected.end());
    }
    line.lastIndex = static_cast<int64_t>(line.times.size()) - 1;
    line.historyLastIndex = line.lastIndex;
    line.cursor = -1;

    // The region covers the whole batch, records dropped before the start time included.
    line.regions.emplace(metaKey(m_mainMeta), CPythonSyncCache::Region{records.front()->time, records.back()->time});
    updateBarCount();
}

void Strategon::mergeRealtime(const quoter::QuoterRecords& records) {
    if (records.empty()) return;
    CPythonSyncCache& line = *m_pSyncCache;
    const int64_t last = records.back()->time;
    if (!line.times.empty() && line.times.back() == last) {
        // The last bar changed: when the loop already ran it, it runs again.
        if (line.cursor == static_cast<int>(line.times.size()) - 1) --line.cursor;
    } else {
        line.times.push_back(last);
    }
    line.lastIndex = static_cast<int64_t>(line.times.size()) - 1;
    widenMainRegion(records);
    updateBarCount();
}

void Strategon::mergeSupplement(const quoter::QuoterRecords& records) {
    CPythonSyncCache& line = *m_pSyncCache;
    if (records.empty() || line.times.empty() || records.back()->time <= line.times.front()) return;

    const int64_t first = records.front()->time;
    const int64_t last = records.back()->time;
    if (first < line.times.back()) {
        // The batch overlaps the bars: its times replace those in its range.
        std::vector<int64_t> rebuilt(line.times.begin(), std::lower_bound(line.times.begin(), line.times.end(), first));
        for (const auto& record : records) rebuilt.push_back(record->time);
        rebuilt.insert(rebuilt.end(), std::upper_bound(line.times.begin(), line.times.end(), last), line.times.end());
        line.times = std::move(rebuilt);
    } else {
        for (const auto& record : records) {
            if (record->time > line.times.back()) line.times.push_back(record->time);
        }
    }
    line.lastIndex = static_cast<int64_t>(line.times.size()) - 1;
    line.historyLastIndex = line.lastIndex;
    widenMainRegion(records);
    updateBarCount();
}

void Strategon::widenMainRegion(const quoter::QuoterRecords& records) {
    const CPythonSyncCache::Region arrived{records.front()->time, records.back()->time};
    const auto inserted = m_pSyncCache->regions.emplace(metaKey(m_mainMeta), arrived);
    if (inserted.second) return;
    CPythonSyncCache::Region& region = inserted.first->second;
    region.first = std::min(region.first, arrived.first);
    region.last = std::max(region.last, arrived.last);
}

void Strategon::updateBarCount() {
    CPythonSyncCache& line = *m_pSyncCache;
    const uint64_t key = metaKey(m_mainMeta);
    const auto region = line.regions.find(key);
    if (region == line.regions.end()) return;
    const auto notEarlier = std::lower_bound(line.times.begin(), line.times.end(), region->second.last);
    line.barCounts[key] = static_cast<int>(std::distance(line.times.begin(), notEarlier)) + 1;
}

std::vector<quoter::TimeSeq> Strategon::getTimetags() {
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    const std::vector<int64_t>& times = m_pSyncCache->times;
    if (m_vecTimetagCache.size() != times.size()) {
        m_vecTimetagCache.clear();
        m_vecTimetagCache.reserve(times.size());
        for (const int64_t time : times) m_vecTimetagCache.push_back(quoter::TimeSeq{time, 0});
    }
    return m_vecTimetagCache;
}

// The script's context object writes the level through to the native context, so the host reads
// it without waiting for the work thread, which may be running a bar for a long time.
int Strategon::getDataInfoLevel() { return m_contextInfo.data_info_level.get(); }

}  // namespace se
