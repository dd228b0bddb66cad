#pragma once
// The process-wide market-data cache of the engine. The one instance is made while the library
// loads and is never destroyed; the host and every strategy keep plain pointers to it. Every
// operation may be called on any thread.
#include "motorlib/ICacheData.h"
#include "motorlib/TradeCommander.h"
#include "quoter/DataDemand.h"
#include "quoter/QuoterBase.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace se {

// (historyArrived, dataBackType, records) of one series; see PythonCacheData::subscribeData.
using CacheDataCallback = std::function<void(int, int, const quoter::QuoterRecords&)>;

class PythonCacheData : public ICacheData {
public:
    // The sequence of the placeholder entry of synchronous requests.
    static constexpr int64_t kSyncSequence = -1;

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

    // Registers the callback for the series under a new sequence number and returns it. The first
    // registration of a series posts its subscription at the quote subscriber to a cache worker and
    // returns at once; a later one calls the callback at once, on the calling thread, with the
    // series' history state, back type 0 and the cached records. Records later reach every
    // callback of the series on the quote subscriber's threads, with the cache lock held.
    int64_t subscribeData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, quoter::DataDemand demand,
                          CacheDataCallback callback, const std::string requestId);
    // Removes the callback seq of the series; the last one removed cancels the quote subscription.
    // While no strategy is registered it removes the whole series. An unknown pair is ignored.
    void unsubscribeData(const quoter::TSMetaInfo& meta, int64_t seq);
    // Makes sure the series has the placeholder entry kSyncSequence holding no callback; the
    // series counts as subscribed afterwards.
    void removeSyncCallback(const quoter::TSMetaInfo& meta);
    // Whether the series has an entry (a callback or the placeholder).
    bool isSubscribed(const quoter::TSMetaInfo& meta) const;
    // Merges a batch into the series cache: updates and realtime records keep their last record
    // when it is valid; a history or supplementary batch replaces a one-second series (kind 1803)
    // of exactly one record; anything else stores nothing.
    void storeData(int dataBackType, const quoter::QuoterRecords& records, const quoter::TSMetaInfo& meta);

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
