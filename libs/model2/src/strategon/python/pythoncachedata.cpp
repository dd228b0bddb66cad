#include "python/pythoncachedata.h"

#include "enginelog.h"
#include "engineloops.h"
#include "loopthreads.h"
#include "motorlib/DebugDataList.h"
#include "python/syncwaiter.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterDepthData.h"
#include "quoter/TSMRequest.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/Uuid.h"

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

namespace se {

using CacheLock = boost::unique_lock<boost::recursive_mutex>;

namespace {

constexpr int kWorkerCount = 10;
constexpr int kKLineKind = 3001;
constexpr int kTickKind = 3000;
constexpr int kLevel2QuoteKind = 1010;
constexpr int kThousandDepthKind = 1803;
// The whole range a later registration reads from the cache: 1990-01-01 00:00 UTC+8 to
// 2038-01-19 03:13:52 UTC.
constexpr int64_t kCachedRangeStart = 631123200000;
constexpr int64_t kCachedRangeEnd = 2147483632000;
constexpr auto kSyncWaitLimit = std::chrono::seconds(2);

// Whole-series batches (history, supplement) are never merged into the cache, except below.
bool isWholeSeriesBatch(int dataBackType) { return dataBackType == 0 || dataBackType == 3; }

bool allFinite(const double* values, int count) {
    return std::all_of(values, values + count, [](double value) { return std::isfinite(value); });
}

// Whether an update's record may be stored: prices of K-lines, ticks and level-2 quotes must be
// numbers; records of other kinds always may.
bool isStorable(int metaId, const quoter::QuoterBase& record) {
    switch (metaId) {
        case kKLineKind: {
            const auto* bar = dynamic_cast<const quoter::KLineData*>(&record);
            return bar && std::isfinite(bar->open) && std::isfinite(bar->high) && std::isfinite(bar->low) &&
                   std::isfinite(bar->close);
        }
        case kTickKind: {
            const auto* tick = dynamic_cast<const quoter::QuoterAllData*>(&record);
            return tick && std::isfinite(tick->open) && std::isfinite(tick->high) && std::isfinite(tick->low) &&
                   std::isfinite(tick->lastClose) && allFinite(tick->askPrice, 5) && allFinite(tick->bidPrice, 5);
        }
        case kLevel2QuoteKind: {
            const auto* depth = dynamic_cast<const quoter::QuoterDepthData*>(&record);
            return depth && std::isfinite(depth->open) && std::isfinite(depth->high) && std::isfinite(depth->low) &&
                   std::isfinite(depth->lastClose) && allFinite(depth->askPrice, 5) && allFinite(depth->bidPrice, 5);
        }
        default:
            return true;
    }
}

// Whether a subscription over region delivers everything a registration for wanted asks for.
bool coversRegion(const quoter::TRegionInfo& region, const quoter::TRegionInfo& wanted) {
    return region.m_start.m_nTime <= wanted.m_start.m_nTime && region.m_end.m_nTime >= wanted.m_end.m_nTime &&
           region.m_nCount >= wanted.m_nCount;
}

// The region that covers both.
quoter::TRegionInfo joinedRegion(const quoter::TRegionInfo& a, const quoter::TRegionInfo& b) {
    quoter::TRegionInfo joined = a;
    if (b.m_start.m_nTime < joined.m_start.m_nTime) joined.m_start = b.m_start;
    if (b.m_end.m_nTime > joined.m_end.m_nTime) joined.m_end = b.m_end;
    joined.m_nCount = std::max(a.m_nCount, b.m_nCount);
    return joined;
}

// The log text of one K-line of a batch; "<NULL>" when it is missing or not a K-line.
std::string klineText(const quoter::QuoterRecords& records, size_t fromEnd) {
    if (records.size() < fromEnd) return "<NULL>";
    const auto* bar = dynamic_cast<const quoter::KLineData*>(records[records.size() - fromEnd].get());
    if (!bar) return "<NULL>";
    return fmt::format("t:{}, o:{}, h:{}, l:{}, c:{}, v:{}, a:{}", utils::millisecondsToTime(bar->time), bar->open,
                       bar->high, bar->low, bar->close, bar->volume, bar->amount);
}

}  // namespace

PythonCacheData* PythonCacheData::instance() {
    static auto* cache = new PythonCacheData();  // never destroyed: strategies may use it during exit
    return cache;
}

namespace {

// Makes the instance during the library's static initialisation, before any entry point is called.
[[maybe_unused]] PythonCacheData* const g_loadTimeInstance = PythonCacheData::instance();

}  // namespace

PythonCacheData::PythonCacheData() : m_work(boost::make_shared<boost::asio::io_service::work>(m_ioService)) {
    // The workers' owner: the exit stops the workers' loop and joins them before the static
    // objects made before the cache go. The names live as long as the owner.
    static const char* const kNames[kWorkerCount] = {
        "python_cache_thread00", "python_cache_thread01", "python_cache_thread02", "python_cache_thread03",
        "python_cache_thread04", "python_cache_thread05", "python_cache_thread06", "python_cache_thread07",
        "python_cache_thread08", "python_cache_thread09"};
    static LoopThreads workers;
    for (const char* name : kNames) workers.startLoop(m_ioService, name);
}

void PythonCacheData::clearCache() {
    CacheLock lock(m_cacheLock);
    if (!m_formulaIds.empty()) return;
    ICacheData::clearCache();
    m_financialCache.clear();
}

void PythonCacheData::resetCache() {
    CacheLock lock(m_cacheLock);
    ICacheData::resetCache();
    for (auto it = m_financialCache.begin(); it != m_financialCache.end();) {
        const bool shanghaiOrShenzhen =
            it->first.find(".SH") != std::string::npos || it->first.find(".SZ") != std::string::npos;
        it = shanghaiOrShenzhen ? m_financialCache.erase(it) : std::next(it);
    }
}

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

int64_t PythonCacheData::subscribeData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                                       quoter::DataDemand demand, CacheDataCallback callback,
                                       const std::string requestId) {
    const int64_t seq = utils::genUUID();
    CacheLock lock(m_cacheLock);
    const auto found = m_subscribers.find(meta);
    const auto subscribed = m_subscribingSeqs.find(meta);
    // A series whose subscription could not be made (no quote subscriber then) is subscribed
    // again by its next registration; the callbacks registered before keep waiting for its data.
    // So is one subscribed for less than this registration asks: the registration would never
    // see its history nor the records after it.
    const bool covered = found != m_subscribers.end() && subscribed != m_subscribingSeqs.end() &&
                         coversRegion(subscribed->second.region, region);
    if (!covered) {
        const quoter::TRegionInfo wanted =
            subscribed == m_subscribingSeqs.end() ? region : joinedRegion(subscribed->second.region, region);
        KD_LOG_INFO(engineLogger(),
                    "PythonCacheData::subscribeData subscribe, meta:{}, region:[{}, {}, {}], requestID:{}, seq:{}",
                    meta.getKey(), utils::millisecondsToTime(wanted.m_start.m_nTime),
                    utils::millisecondsToTime(wanted.m_end.m_nTime), wanted.m_nCount, requestId, seq);
        if (found == m_subscribers.end()) m_historyArrived[meta] = 0;
        std::optional<int64_t> replaced;
        if (subscribed != m_subscribingSeqs.end()) {
            const auto quote = m_quoteSeqs.find(subscribed->second.seq);
            if (quote != m_quoteSeqs.end()) {
                replaced = quote->second;
                m_quoteSeqs.erase(quote);
            }
        }
        m_subscribers[meta][seq] = std::move(callback);
        m_subscribingSeqs[meta] = {seq, wanted};
        boost::asio::post(m_ioService, [this, meta, wanted, demand, requestId, seq] {
            try {
                doSubscribe(meta, wanted, demand, requestId, seq);
            } catch (const std::exception& error) {  // a worker must outlive a failing quote subscriber
                KD_LOG_ERROR(engineLogger(), "PythonCacheData::doSubscribe failed, meta:{}, seq:{}, error:{}",
                             meta.getKey(), seq, error.what());
            }
        });
        // On a worker: the caller may hold the cache lock, which a delivery in progress waits for.
        // A replaced subscription still being made is cancelled by its own task.
        if (replaced) boost::asio::post(m_ioService, [this, replaced] { cancelQuoteSubscription(replaced); });
        return seq;
    }

    std::map<int64_t, CacheDataCallback>& callbacks = found->second;
    callbacks[seq] = callback;
    const int64_t firstSeq = callbacks.begin()->first;
    quoter::QuoterRecords records;
    getMetaCacheData(meta, records, kCachedRangeStart, kCachedRangeEnd);
    const int historyArrived = m_historyArrived[meta];
    KD_LOG_INFO(engineLogger(),
                "PythonCacheData::subscribeData data already subscribed, meta:{}, region:[{}, {}, {}], data:([{}], "
                "{}), requestID:{}, seq:{}, firstSeq:{}, historyArrived:{}",
                meta.getKey(), utils::millisecondsToTime(region.m_start.m_nTime),
                utils::millisecondsToTime(region.m_end.m_nTime), region.m_nCount, debugDataList(records),
                records.size(), requestId, seq, firstSeq, historyArrived);
    if (callback) callback(historyArrived, 0, records);
    return seq;
}

void PythonCacheData::doSubscribe(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                                  quoter::DataDemand demand, const std::string& requestId, int64_t seq) {
    const auto subscriber = getQuoteSubscriber();
    if (!subscriber) {
        KD_LOG_WARN(engineLogger(), "PythonCacheData::doSubscribe no quote subscriber, meta:{}, requestID:{}, seq:{}",
                    meta.getKey(), requestId, seq);
        // Not subscribing any more: the series' next registration tries again.
        CacheLock lock(m_cacheLock);
        const auto subscribing = m_subscribingSeqs.find(meta);
        if (subscribing != m_subscribingSeqs.end() && subscribing->second.seq == seq) m_subscribingSeqs.erase(subscribing);
        return;
    }
    auto request = std::make_shared<quoter::TSMRequest>();
    request->m_meta = meta;
    request->m_region = region;
    request->m_nDividType = quoter::DIVID_NONE;
    request->m_nDataDemand = demand;
    request->m_bRequest = true;
    convertTSMRequestPtr(request);
    const int64_t quoteSeq = subscriber->subscribe(
        0, request, [this, request, seq](int historyArrived, int dataBackType, const quoter::QuoterRecords& records) {
            onData(historyArrived, dataBackType, records, request, seq);
        });

    bool stillWanted = false;
    {
        CacheLock lock(m_cacheLock);
        const auto subscribing = m_subscribingSeqs.find(meta);
        stillWanted = subscribing != m_subscribingSeqs.end() && subscribing->second.seq == seq;
        if (stillWanted) m_quoteSeqs[seq] = quoteSeq;
    }
    // The series went (or was registered anew) while this task waited for a worker: nothing would
    // ever cancel this subscription.
    if (!stillWanted) subscriber->unsubscribe(0, quoteSeq);
}

void PythonCacheData::onData(int historyArrived, int dataBackType, const quoter::QuoterRecords& records,
                             const std::shared_ptr<quoter::TSMRequest>& request, int64_t seq) {
    const quoter::TSMetaInfo& meta = request->m_meta;
    {
        CacheLock lock(m_cacheLock);
        // A subscription replaced by one over a wider region: the new one delivers its records.
        const auto subscribed = m_subscribingSeqs.find(meta);
        if (subscribed != m_subscribingSeqs.end() && subscribed->second.seq != seq) return;
        int& stored = m_historyArrived[meta];
        if (stored < historyArrived) {
            KD_LOG_INFO(engineLogger(), "PythonCache subData meta:{} historyArrived: {} to {} ", meta.getKey(), stored,
                        historyArrived);
            stored = historyArrived;
        }
    }
    if (meta.m_nMetaId == kKLineKind) {
        const bool routine = dataBackType == 1 || dataBackType < 0 || dataBackType > 3;
        KD_LOG(engineLogger(), routine ? utils::LOG_DEBUG : utils::LOG_INFO,
               "PythonCacheData::doOnData cp, meta:{}, historyArrived:{}, dataBackType:{}, arrival:[{}:{}], "
               "datar1:[{}], datar2:[{}], requestID:{}, seq:{}",
               meta.getKey(), historyArrived, dataBackType, records.size(), debugDataList(records),
               klineText(records, 1), klineText(records, 2), request->m_strRequestId, seq);
    }
    if (!records.empty() && records.back()) updateLatestTime(meta.m_strMarket, meta.m_nPeriod, records.back()->time);
    storeData(dataBackType, records, meta);
    notifySubscribers(historyArrived, dataBackType, records, meta);
}

void PythonCacheData::storeData(int dataBackType, const quoter::QuoterRecords& records,
                                const quoter::TSMetaInfo& meta) {
    if (records.empty()) return;
    CacheLock lock(m_cacheLock);
    if (isWholeSeriesBatch(dataBackType)) {
        // A one-second depth series is kept as its latest snapshot.
        if (meta.m_nMetaId == kThousandDepthKind && records.size() == 1 && records.front())
            m_seriesCache[meta] = records;
        return;
    }
    if (dataBackType != 1 && dataBackType != 2) return;
    // Series of period 0 (ticks, level-2 kinds) are not kept from updates.
    if (!isSubscribed(meta) || meta.m_nPeriod == 0) return;
    const std::shared_ptr<quoter::QuoterBase>& last = records.back();
    if (!last || !isStorable(meta.m_nMetaId, *last)) return;
    // The series stays in time order: a record of a time already held replaces it.
    quoter::QuoterRecords& series = m_seriesCache[meta];
    if (series.empty() || series.back()->time < last->time) {
        series.push_back(last);
        return;
    }
    const auto place = std::lower_bound(series.begin(), series.end(), last->time,
                                        [](const auto& record, int64_t time) { return record->time < time; });
    if (place != series.end() && (*place)->time == last->time)
        *place = last;
    else
        series.insert(place, last);
}

void PythonCacheData::notifySubscribers(int historyArrived, int dataBackType, const quoter::QuoterRecords& records,
                                        const quoter::TSMetaInfo& meta) {
    // The callbacks run after the cache lock is released: a strategy's callback takes the
    // strategy's results lock, which its bar loop holds while the script reads prices from here.
    std::vector<CacheDataCallback> callbacks;
    {
        CacheLock lock(m_cacheLock);
        const auto found = m_subscribers.find(meta);
        if (found == m_subscribers.end()) return;
        for (const auto& entry : found->second)
            if (entry.second) callbacks.push_back(entry.second);
    }
    for (const CacheDataCallback& callback : callbacks) callback(historyArrived, dataBackType, records);
}

int64_t PythonCacheData::sendRequestASync(const std::string& market, const std::string& code, int64_t period,
                                          int metaId, const quoter::TimeSeq& start, const quoter::TimeSeq& end,
                                          quoter::DataDemand demand, int64_t* registered) {
    const auto subscriber = getQuoteSubscriber();
    const quoter::TSMetaInfo meta{market, subscriber ? subscriber->normalizeCode(market, code) : code, metaId, period};
    const quoter::TRegionInfo region{start, end, std::numeric_limits<int>::max()};
    boost::shared_ptr<SyncWaiter> waiter;
    const double startedAt = utils::clockMSec();
    int64_t seq = 0;
    {
        // The check and the registration are one step, so no other registration comes between.
        CacheLock lock(m_cacheLock);
        if (isSubscribed(meta)) return -1;
        KD_LOG_DEBUG(engineLogger(),
                     "PythonCacheData::sendRequestASync subscribe, code:{}, metaID:{}, period:{}, startTime:{}, "
                     "endTime:{}",
                     market + code, metaId, period, std::to_string(utils::millisecondsToTime(start.m_nTime)),
                     std::to_string(utils::millisecondsToTime(end.m_nTime)));
        waiter = boost::make_shared<SyncWaiter>();
        m_syncWaiters[meta] = waiter;
        seq = subscribeData(
            meta, region, demand,
            [this, meta](int historyArrived, int, const quoter::QuoterRecords&) { onSyncData(historyArrived, meta); },
            "");
    }
    if (registered) *registered = seq;
    const bool arrived = waiter->waitForHistory(std::chrono::steady_clock::now() + kSyncWaitLimit);
    const double cost = utils::clockMSec() - startedAt;
    if (!arrived) {
        KD_LOG_WARN(engineLogger(), "PythonCache sendRquest subscribe data time out ,code {},metaid:{},costTime: {}",
                    market + code, metaId, cost);
        return -1;
    }
    KD_LOG_INFO(engineLogger(), "PythonCache sendRquest subscribe data, code {},metaid:{},costTime: {}", market + code,
                metaId, cost);
    return seq;
}

void PythonCacheData::onSyncData(int historyArrived, const quoter::TSMetaInfo& meta) {
    if (historyArrived != 1) return;
    CacheLock lock(m_cacheLock);
    const auto found = m_syncWaiters.find(meta);
    if (found != m_syncWaiters.end()) found->second->notifyHistoryArrived();
}

void PythonCacheData::unsubscribeData(const quoter::TSMetaInfo& meta, int64_t seq) {
    std::map<int64_t, CacheDataCallback> released;  // destroyed after the lock: they may hold a strategy
    std::optional<int64_t> quoteSeq;
    {
        CacheLock lock(m_cacheLock);
        const auto found = m_subscribers.find(meta);
        if (found == m_subscribers.end()) return;
        std::map<int64_t, CacheDataCallback>& callbacks = found->second;
        const auto callback = callbacks.find(seq);
        if (callback != callbacks.end()) {
            released.insert(*callback);
            callbacks.erase(callback);
        }
        if (m_formulaIds.empty()) {  // no strategy left to read the series
            released.insert(callbacks.begin(), callbacks.end());
            callbacks.clear();
        }
        if (!callbacks.empty()) return;
        quoteSeq = eraseSeries(found);
    }
    cancelQuoteSubscription(quoteSeq);
}

void PythonCacheData::removeSyncCallback(const quoter::TSMetaInfo& meta) {
    CacheDataCallback released;  // destroyed after the lock
    std::optional<int64_t> quoteSeq;
    {
        CacheLock lock(m_cacheLock);
        const auto found = m_subscribers.find(meta);
        if (found == m_subscribers.end()) return;
        const auto sync = found->second.find(kSyncSequence);
        if (sync == found->second.end()) return;
        released = std::move(sync->second);
        found->second.erase(sync);
        if (!found->second.empty()) return;
        quoteSeq = eraseSeries(found);
    }
    cancelQuoteSubscription(quoteSeq);
}

std::optional<int64_t> PythonCacheData::eraseSeries(SubscriberTable::iterator series) {
    const quoter::TSMetaInfo meta = series->first;
    m_subscribers.erase(series);
    m_syncWaiters.erase(meta);
    const auto subscribing = m_subscribingSeqs.find(meta);
    if (subscribing == m_subscribingSeqs.end()) return std::nullopt;
    std::optional<int64_t> quoteSeq;
    const auto quote = m_quoteSeqs.find(subscribing->second.seq);
    if (quote != m_quoteSeqs.end()) {
        quoteSeq = quote->second;
        m_quoteSeqs.erase(quote);
    }
    m_subscribingSeqs.erase(subscribing);
    return quoteSeq;
}

void PythonCacheData::cancelQuoteSubscription(std::optional<int64_t> quoteSeq) {
    // Without the cache lock: the quote subscriber may wait for a delivery in progress, which
    // needs that lock. A subscription still being made is cancelled by its task (doSubscribe).
    if (!quoteSeq) return;
    if (const auto subscriber = getQuoteSubscriber()) subscriber->unsubscribe(0, *quoteSeq);
}

bool PythonCacheData::isSubscribed(const quoter::TSMetaInfo& meta) const {
    CacheLock lock(m_cacheLock);
    return m_subscribers.count(meta) != 0 && m_subscribingSeqs.count(meta) != 0;
}

void PythonCacheData::updateLatestTime(const std::string& market, int64_t period, int64_t time) {
    boost::unique_lock<boost::shared_mutex> tableLock(m_latestTimesLock);
    boost::shared_ptr<LatestTimeEntry>& entry = m_latestTimes[market];
    if (!entry) entry = boost::make_shared<LatestTimeEntry>();
    boost::unique_lock<boost::shared_mutex> entryLock(entry->lock);
    int64_t& latest = entry->times[period];
    latest = entry->initialised ? std::max(latest, time) : time;
    entry->initialised = true;
}

std::map<std::string, int64_t> PythonCacheData::getLatestTimes(int64_t period) const {
    std::map<std::string, int64_t> latestTimes;
    boost::shared_lock<boost::shared_mutex> tableLock(m_latestTimesLock);
    for (const auto& market : m_latestTimes) {
        LatestTimeEntry& entry = *market.second;
        boost::shared_lock<boost::shared_mutex> entryLock(entry.lock);
        const auto found = entry.times.find(period);
        latestTimes[market.first] = entry.initialised && found != entry.times.end() ? found->second : 0;
    }
    return latestTimes;
}

}  // namespace se
