#include "python/pythoncachedata.h"

namespace se {

using CacheLock = boost::unique_lock<boost::recursive_mutex>;

PythonCacheData* PythonCacheData::instance() {
    static auto* cache = new PythonCacheData();  // never destroyed: strategies may use it during exit
    return cache;
}

namespace {

// Makes the instance during the library's static initialisation, before any entry point is called.
[[maybe_unused]] PythonCacheData* const g_loadTimeInstance = PythonCacheData::instance();

}  // namespace

void PythonCacheData::addFormula(const std::string& requestId) {
    CacheLock lock(m_cacheLock);
    m_formulaIds.insert(requestId);
}

void PythonCacheData::removeFormula(const std::string& requestId) {
    CacheLock lock(m_cacheLock);
    m_formulaIds.erase(requestId);
}

bool PythonCacheData::hasFormula(const std::string& requestId) const {
    CacheLock lock(m_cacheLock);
    return m_formulaIds.count(requestId) != 0;
}

void PythonCacheData::registerBackTest(const std::string& requestId, std::shared_ptr<TradeCommander> backTest) {
    CacheLock lock(m_cacheLock);
    m_backTests[requestId] = std::move(backTest);
}

std::shared_ptr<TradeCommander> PythonCacheData::getBackTest(const std::string& requestId) const {
    CacheLock lock(m_cacheLock);
    const auto found = m_backTests.find(requestId);
    return found == m_backTests.end() ? nullptr : found->second;
}

void PythonCacheData::removeRequests(const std::string& requestId) {
    std::shared_ptr<TradeCommander> released;  // dropped after the lock: its owner may be going away
    CacheLock lock(m_cacheLock);
    const auto found = m_backTests.find(requestId);
    if (found == m_backTests.end()) return;
    released = std::move(found->second);
    m_backTests.erase(found);
}

}  // namespace se
