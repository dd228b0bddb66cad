#pragma once
// The process-wide market-data cache of the engine. The one instance is made while the library
// loads and is never destroyed; the host and every strategy keep plain pointers to it. Every
// operation may be called on any thread.
#include "motorlib/ICacheData.h"
#include "motorlib/TradeCommander.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace se {

class PythonCacheData : public ICacheData {
public:
    // The instance made at load.
    static PythonCacheData* instance();

    // The request ids of the strategies alive: each adds its own when it is built and removes it
    // when it stops. Under the cache lock; an id already present, or absent, changes nothing.
    void addFormula(const std::string& requestId);
    void removeFormula(const std::string& requestId);
    bool hasFormula(const std::string& requestId) const;

    // The back-test object of each back-test run (as its trade commander), by request id. A
    // strategy may be destroyed on any thread, so the table is kept under the cache lock too.
    void registerBackTest(const std::string& requestId, std::shared_ptr<TradeCommander> backTest);
    // Empty for an id without entry.
    std::shared_ptr<TradeCommander> getBackTest(const std::string& requestId) const;
    // Erases the id's entry; an id without entry changes nothing.
    void removeRequests(const std::string& requestId);

    // The alternative-tick switch, false at first: while it is off, a period named "EXTTICK" is
    // read as "tick". Set by the host, read by the strategy context.
    void setAlternativeTickEnabled(bool enabled) { m_alternativeTickEnabled.store(enabled, std::memory_order_relaxed); }
    bool isAlternativeTickEnabled() const { return m_alternativeTickEnabled.load(std::memory_order_relaxed); }

private:
    PythonCacheData() = default;

    std::set<std::string> m_formulaIds;
    std::map<std::string, std::shared_ptr<TradeCommander>> m_backTests;
    std::atomic<bool> m_alternativeTickEnabled{false};
};

}  // namespace se
