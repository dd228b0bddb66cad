#pragma once
// The tests' way into the process-wide market-data cache: its registered formulas, its keyed
// records and its series cache, set and read directly under the cache lock.
#include "python/pythoncachedata.h"
#include "quoter/QuoterBase.h"
#include "quoter/TSMetaInfo.h"

#include <boost/thread/locks.hpp>

#include <memory>
#include <set>
#include <string>

namespace se {

// The tests' way to run with no strategy registered, whatever other tests left registered.
class PythonCacheDataTestAccess {
public:
    static void swapFormulaIds(std::set<std::string>& ids) {
        boost::unique_lock<boost::recursive_mutex> lock(PythonCacheData::instance()->m_cacheLock);
        ids.swap(PythonCacheData::instance()->m_formulaIds);
    }
    static void setKeyCache(const std::string& key) {
        PythonCacheData& cache = *PythonCacheData::instance();
        boost::unique_lock<boost::recursive_mutex> lock(cache.m_cacheLock);
        cache.m_keyCache[key] = std::make_shared<quoter::QuoterBase>(1);
    }
    // Puts records into the series cache directly, as no arrival keeps ticks there.
    static void storeSeries(const quoter::TSMetaInfo& meta, quoter::QuoterRecords records) {
        PythonCacheData& cache = *PythonCacheData::instance();
        boost::unique_lock<boost::recursive_mutex> lock(cache.m_cacheLock);
        cache.m_seriesCache[meta] = std::move(records);
    }
    static bool hasKeyCache(const std::string& key) {
        PythonCacheData& cache = *PythonCacheData::instance();
        boost::unique_lock<boost::recursive_mutex> lock(cache.m_cacheLock);
        return cache.m_keyCache.count(key) != 0;
    }
};

}  // namespace se
