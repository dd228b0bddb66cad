#pragma once
// The process-wide market-data cache of the engine. The one instance is made while the library
// loads and is never destroyed; the host and every strategy keep plain pointers to it. Every
// operation may be called on any thread.
//
// Each quote series (TSMetaInfo) that a strategy asks for is subscribed once at the quote
// subscriber, by one of the cache's ten workers ("python_cache_thread00" to "09"); every batch
// that arrives is merged into the series cache and handed to every callback of the series.
// The cache lock (recursive, of the base) guards every table below except the latest-time table
// and the get_market_data subscriptions and registry, which have locks of their own. Arrivals reach the callbacks
// after the cache lock is released; only the immediate call of a later registration runs under it.
#include "motorlib/ICacheData.h"
#include "motorlib/TradeCommander.h"
#include "quoter/DataDemand.h"
#include "quoter/QuoterBase.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <boost/asio/io_service.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace se {

class SyncWaiter;

namespace gmd {
class Subscription;
}

// (historyArrived, dataBackType, records) of one series; see PythonCacheData::subscribeData.
using CacheDataCallback = std::function<void(int, int, const quoter::QuoterRecords&)>;

class PythonCacheData : public ICacheData {
public:
    // The sequence of the placeholder entry of synchronous requests.
    static constexpr int64_t kSyncSequence = -1;

    // The instance made at load.
    static PythonCacheData* instance();

    // Drops the cached series, keyed records and financial tables, but only once no strategy is
    // registered any more (see addFormula): a strategy's stop calls it after removing its own id.
    void clearCache() override;
    // Drops the Shanghai and Shenzhen data (see ICacheData::resetCache) and the financial tables
    // whose key holds ".SH" or ".SZ".
    void resetCache() override;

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
    // returns at once (so does the next one after a subscription task found no quote subscriber);
    // a later one calls the callback at once, on the calling thread, with the series' history
    // state, back type 0 and the cached records. A later registration whose region the series'
    // subscription does not cover (a read before a run knew its range asks for less than the run)
    // subscribes the series anew, over both regions, as a first one does; the subscription it
    // replaces is cancelled and its data is dropped. Records later reach every
    // callback of the series on the quote subscriber's threads, after the cache lock is released.
    int64_t subscribeData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, quoter::DataDemand demand,
                          CacheDataCallback callback, const std::string requestId);
    // Subscribes the series (code as the quote subscriber keeps it, region up to the count limit)
    // and waits up to 2 seconds, on the calling thread, for its history. The sequence of the
    // registration once the history is in; -1 at once when the series is already subscribed, -1
    // after the 2 seconds otherwise (the registration then stays, so later data still arrives).
    // registered, when given, receives the registration's sequence whether or not the history came
    // in time, so that the caller can release it; it is left as it was when nothing was registered.
    int64_t sendRequestASync(const std::string& market, const std::string& code, int64_t period, int metaId,
                             const quoter::TimeSeq& start, const quoter::TimeSeq& end, quoter::DataDemand demand,
                             int64_t* registered = nullptr);
    // Removes the callback seq of the series; the last one removed cancels the quote subscription.
    // While no strategy is registered it removes the whole series. An unknown pair is ignored.
    void unsubscribeData(const quoter::TSMetaInfo& meta, int64_t seq);
    // Drops the callback that an earlier synchronous request registered for the series under
    // kSyncSequence; a series left with no callback goes as in unsubscribeData. Nothing for a
    // series without such an entry.
    void removeSyncCallback(const quoter::TSMetaInfo& meta);
    // Whether the series has callbacks and its quote subscription is made or being made.
    bool isSubscribed(const quoter::TSMetaInfo& meta) const;
    // Merges a batch into the series cache: updates and realtime records keep their last record
    // when it is valid; a history or supplementary batch replaces a one-second series (kind 1803)
    // of exactly one record; anything else stores nothing.
    void storeData(int dataBackType, const quoter::QuoterRecords& records, const quoter::TSMetaInfo& meta);

    // The latest record time that arrived per market for the period: every market seen, with 0
    // when none of its records had that period.
    std::map<std::string, int64_t> getLatestTimes(int64_t period) const;

    // A financial table: for each field (table, column), one row of the values of each stock (code,
    // market) at each of the ascending dates, stock after stock; NaN where there is none. The
    // table of the last query is kept under its key (a query with another key drops it); the first
    // variant takes the value in force at a date (announcement time), the second the value of the
    // report period that holds the date (report time).
    using TextPairs = std::vector<std::pair<std::string, std::string>>;
    using FinancialTable = std::vector<std::vector<double>>;
    // The (time, value) pairs of one field of one stock, in ascending time, as a variant reads them.
    using FinancialPairs = std::vector<std::pair<int64_t, double>>;
    void getFinancialData(const TextPairs& stocks, const TextPairs& fields, const std::vector<int64_t>& dates,
                          const std::string& key, FinancialTable& out);
    void getFinancialDataWithReportTime(const TextPairs& stocks, const TextPairs& fields, const std::vector<int64_t>& dates,
                                        const std::string& key, FinancialTable& out);
    void clearFinancialCache();
    // The growth-rate values of each code at the announcement time chosen for time, from the files
    // of "../datadir/sollen/"; at bar 0 the files are read again when their update marker is there
    // (it is then removed) or one of them is missing. "python_work_thread".
    std::vector<std::vector<int>> getHistoryAveGrowthRate(std::vector<std::string> codes, int64_t time, int currentBar);
    // Fills out (time -> rate) from "../datadir/TURN/<market>/<code>.DAT"; out is unchanged when the
    // file cannot be read, or when market or code is not a plain name (a path separator, "..").
    void loadTurnOverData(const std::string& market, const std::string& code, std::map<int64_t, double>& out);

    // The shared get_market_data subscription of the request (see pythoncachedata_subscribe.h):
    // an existing one at once; a new one is subscribed at the quote subscriber and waited for, up
    // to the history wait (10 s), until its history has arrived; it is returned also after a
    // timeout. Empty, with a WARN line, when the quote subscriber refuses it or there is none; the
    // key is then forgotten, so that the next request subscribes again. While a new series waits,
    // every other gmdSubscribe and removeGmdSubscriptions waits too. "python_work_thread".
    std::shared_ptr<gmd::Subscription> gmdSubscribe(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region);
    // Records that the strategy holds the subscription (once, however often it is added).
    void addGmdSubscription(const std::string& requestId, std::shared_ptr<gmd::Subscription> subscription);
    // Drops the strategy's registrations; a subscription then held by no other strategy and no
    // caller leaves the key table and is unsubscribed, after the locks are released.
    void removeGmdSubscriptions(const std::string& requestId);
    // How long gmdSubscribe waits for a new series' history; 10 s unless shortened (tests do).
    void setGmdHistoryWait(std::chrono::milliseconds wait);

    // The alternative-tick switch, false at first: while it is off, a period named "EXTTICK" is
    // read as "tick". Set by the host, read by the strategy context.
    void setAlternativeTickEnabled(bool enabled) { m_alternativeTickEnabled.store(enabled, std::memory_order_relaxed); }
    bool isAlternativeTickEnabled() const { return m_alternativeTickEnabled.load(std::memory_order_relaxed); }

private:
    friend class PythonCacheDataTestAccess;

    // The latest record time per period of one market.
    struct LatestTimeEntry {
        boost::shared_mutex lock;
        bool initialised = false;
        std::map<int64_t, int64_t> times;  // period (ms) -> latest record time (ms)
    };

    // Starts the ten workers, which the process's exit stops and joins (LoopThreads, loopthreads.h);
    // a worker that cannot be started throws boost::thread_resource_error.
    PythonCacheData();

    // The subscription task of a series' first registration seq, on a cache worker.
    void doSubscribe(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, quoter::DataDemand demand,
                     const std::string& requestId, int64_t seq);
    // The quote subscriber's callback of the subscription made for seq, on its threads.
    void onData(int historyArrived, int dataBackType, const quoter::QuoterRecords& records,
                const std::shared_ptr<quoter::TSMRequest>& request, int64_t seq);
    using SubscriberTable = std::map<quoter::TSMetaInfo, std::map<int64_t, CacheDataCallback>>;
    // Erases a series left with no callback and its subscription entries; under the cache lock.
    // The quote subscriber's sequence to cancel, none while the subscription is not made.
    std::optional<int64_t> eraseSeries(SubscriberTable::iterator series);
    // Cancels the quote subscription, if any; called without the cache lock.
    void cancelQuoteSubscription(std::optional<int64_t> quoteSeq);
    // Calls every callback the series holds, in ascending sequence order, after the cache lock is
    // released (a callback may wait for a lock whose holder waits for the cache).
    void notifySubscribers(int historyArrived, int dataBackType, const quoter::QuoterRecords& records,
                           const quoter::TSMetaInfo& meta);
    // The callback of sendRequestASync: wakes its waiter once the history is in.
    void onSyncData(int historyArrived, const quoter::TSMetaInfo& meta);
    // Raises the latest time of (market, period) to time. Takes the table's locks, not the cache lock.
    void updateLatestTime(const std::string& market, int64_t period, int64_t time);

    using FinancialSource = FinancialPairs (*)(quoter::IQuoteSub&, const std::pair<std::string, std::string>& field,
                                               const std::pair<std::string, std::string>& stock);
    using FinancialMatch = void (*)(const FinancialPairs& pairs, const std::vector<int64_t>& dates,
                                    std::vector<double>& row);
    void queryFinancial(const TextPairs& stocks, const TextPairs& fields, const std::vector<int64_t>& dates,
                        const std::string& key, FinancialTable& out, FinancialSource source, FinancialMatch match);
    // Reads both growth-rate files into the (emptied) tables.
    void readGrowthRateFiles();

    std::set<std::string> m_formulaIds;
    // Per series, the callbacks by sequence.
    SubscriberTable m_subscribers;
    // Per series, the highest history state delivered (0 at its first registration).
    std::map<quoter::TSMetaInfo, int> m_historyArrived;
    // The quote subscription of a series: the sequence of the registration that made it and the
    // region it was made for, which covers the region of every registration of the series.
    struct QuoteSubscription {
        int64_t seq;
        quoter::TRegionInfo region;
    };
    std::map<quoter::TSMetaInfo, QuoteSubscription> m_subscribingSeqs;
    // That registration's sequence -> the quote subscriber's sequence of the subscription.
    std::map<int64_t, int64_t> m_quoteSeqs;
    std::map<std::string, std::shared_ptr<TradeCommander>> m_backTests;
    // The waiter of a synchronous request, per series, from the request until the series goes.
    std::map<quoter::TSMetaInfo, boost::shared_ptr<SyncWaiter>> m_syncWaiters;
    std::atomic<bool> m_alternativeTickEnabled{false};
    std::map<std::string, FinancialTable> m_financialCache;  // the last query's table by its key
    // Growth rates: announcement times in file order, and per time the values of each code.
    std::vector<int64_t> m_annTimes;
    std::map<int64_t, std::map<std::string, std::vector<int>>> m_growthRanks;

    boost::asio::io_service m_ioService;                        // the workers' event loop
    boost::shared_ptr<boost::asio::io_service::work> m_work;  // keeps it running while idle

    mutable boost::shared_mutex m_latestTimesLock;  // taken before an entry's own lock
    std::map<std::string, boost::shared_ptr<LatestTimeEntry>> m_latestTimes;  // by market

    // The data callback of a shared get_market_data subscription, on the quote subscriber's thread:
    // stores the first non-zero history state and wakes the waiter. Nothing once the subscription
    // is gone. Takes only the subscription's own lock.
    void onGmdData(int historyArrived, int dataBackType, const quoter::QuoterRecords& records,
                   std::weak_ptr<gmd::Subscription> subscription);

    // The shared get_market_data subscriptions by key; the lock is taken as reader for lookups and
    // as writer for a creation (through its wait) and for removals. Never held with the registry lock.
    boost::shared_mutex m_gmdSubscriptionsLock;
    std::map<std::string, std::shared_ptr<gmd::Subscription>> m_gmdSubscriptions;
    std::atomic<int64_t> m_gmdHistoryWait{10000};  // ms
    boost::shared_mutex m_gmdRegistryLock;
    // The shared get_market_data subscriptions each strategy holds, by request id.
    std::map<std::string, std::set<std::shared_ptr<gmd::Subscription>>> m_gmdRegistry;
};

}  // namespace se
