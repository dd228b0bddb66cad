/*
 * Keeps call_vba series in a two-level map, request id outside and call key inside, so that
 * dropping a strategy is one erase of its outer entry. Lookup, store and erase go through one
 * process-wide object and hold its mutex while they touch the map. A found series is handed out as
 * a shared_ptr, so a reader's copy stays valid after its entry is replaced or erased.
 */
#include "function/callvbacache.h"

#include "pythonenv.h"

#include <map>
#include <mutex>

namespace se {
namespace {

struct CallVbaCache {
    std::mutex lock;
    std::map<std::string, std::map<std::string, std::shared_ptr<CallVbaSeries>>> series;  // request id, call key
};

CallVbaCache& callVbaCache() {
    static auto* cache = new CallVbaCache();  // never destroyed: the work thread may still read at exit
    return *cache;
}

}  // namespace

std::shared_ptr<CallVbaSeries> findCallVbaSeries(const std::string& requestId, const std::string& key) {
    CallVbaCache& cache = callVbaCache();
    std::lock_guard<std::mutex> lock(cache.lock);
    // Searched with find, not operator[], so that a miss leaves no empty entry behind for the
    // request id.
    const auto strategy = cache.series.find(requestId);
    if (strategy == cache.series.end()) return nullptr;
    const auto found = strategy->second.find(key);
    return found == strategy->second.end() ? nullptr : found->second;
}

void storeCallVbaSeries(const std::string& requestId, const std::string& key, std::shared_ptr<CallVbaSeries> series) {
    CallVbaCache& cache = callVbaCache();
    std::lock_guard<std::mutex> lock(cache.lock);
    cache.series[requestId][key] = std::move(series);
}

void eraseCallVbaSeries(const std::string& requestId) {
    CallVbaCache& cache = callVbaCache();
    std::lock_guard<std::mutex> lock(cache.lock);
    cache.series.erase(requestId);
}

}  // namespace se

void eraseCallVbaDataCache(const std::string& requestId) { se::eraseCallVbaSeries(requestId); }
