// The cache's shared get_market_data subscriptions: the key table, the strategies' registry and
// the wait for a new series' history.
#include "python/pythoncachedata_subscribe.h"

#include "enginelog.h"
#include "python/pythoncachedata.h"
#include "quoter/TSMRequest.h"
#include "utils/Log.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <fmt/format.h>

#include <chrono>
#include <utility>

namespace se {
namespace gmd {

Subscription::~Subscription() {
    // Runs on whichever thread drops the last reference. seq means something only while subscribed
    // is set, and the held quoteSub keeps the subscriber alive until this call.
    if (subscribed) {
        subscribed = false;
        if (quoteSub) quoteSub->unsubscribe(0, seq);
    }
}

std::string subscriptionKey(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region) {
    // Market "M", code "C", period 60000, meta id 5, start 0, end 0 and count 10 give
    // "__M__C__60000__5__0__0__10". Removal rebuilds the key from the stored meta and region, so
    // these must not change after creation.
    return fmt::format("__{}__{}__{}__{}__{}__{}__{}", meta.m_strMarket, meta.m_strCode, meta.m_nPeriod, meta.m_nMetaId,
                       region.m_start.m_nTime, region.m_end.m_nTime, region.m_nCount);
}

}  // namespace gmd

void PythonCacheData::setGmdHistoryWait(std::chrono::milliseconds wait) {
    // Relaxed order is enough because the number publishes no other data. A wait already under way
    // keeps the deadline it computed.
    m_gmdHistoryWait.store(wait.count(), std::memory_order_relaxed);
}

std::shared_ptr<gmd::Subscription> PythonCacheData::gmdSubscribe(const quoter::TSMetaInfo& meta,
                                                                 const quoter::TRegionInfo& region) {
    const std::string key = gmd::subscriptionKey(meta, region);
    {
        // The reader lock must end with this block: taking the writer lock while still holding it
        // would block this thread on itself. An entry found here is returned without a wait, even
        // if its history has not arrived.
        boost::shared_lock<boost::shared_mutex> lookup(m_gmdSubscriptionsLock);
        const auto found = m_gmdSubscriptions.find(key);
        if (found != m_gmdSubscriptions.end()) return found->second;
    }
    // Held through the subscribe call and the wait, so that one key is subscribed once.
    boost::unique_lock<boost::shared_mutex> creation(m_gmdSubscriptionsLock);
    // Another thread may have created the entry between the two locks, hence the second check. A
    // new entry starts empty, and the reference stays valid while the map node exists.
    std::shared_ptr<gmd::Subscription>& entry = m_gmdSubscriptions[key];
    if (entry) return entry;
    auto subscription = std::make_shared<gmd::Subscription>();
    subscription->meta = meta;
    subscription->region = region;
    subscription->quoteSub = getQuoteSubscriber();

    // Stays -1 without a quote subscriber, so that case takes the same path as a refusal.
    int64_t seq = -1;
    if (subscription->quoteSub) {
        auto request = std::make_shared<quoter::TSMRequest>();
        request->m_strRequestId.clear();
        request->m_meta = meta;
        request->m_region = region;
        request->m_nDividType = 0;
        request->m_nDataDemand = 3;
        request->m_bRequest = true;
        // The conversion works on the request; the subscription keeps the caller's meta and
        // region, from which its key is rebuilt later.
        convertTSMRequestPtr(request);
        // A strong pointer inside the callback would keep the subscription alive for as long as
        // the callback is kept, and its destructor, which unsubscribes, would not run.
        const std::weak_ptr<gmd::Subscription> weak = subscription;
        CacheDataCallback callback = [this, weak](int historyArrived, int dataBackType,
                                                  const quoter::QuoterRecords& records) {
            onGmdData(historyArrived, dataBackType, records, weak);
        };
        seq = subscription->quoteSub->subscribe(0, request, std::move(callback));
    }
    if (seq < 0) {
        // A refused key is forgotten, so that the next request asks the quote subscriber again.
        m_gmdSubscriptions.erase(key);
        KD_LOG_WARN(engineLogger(), "PythonCacheData subscribe failed, seq:{}, market:{}, code:{}, metaID:{}", seq,
                    meta.m_strMarket, meta.m_strCode, meta.m_nMetaId);
        return {};
    }
    subscription->seq = seq;
    subscription->subscribed = true;
    entry = subscription;

    bool arrived = false;
    {
        boost::shared_lock<boost::shared_mutex> state(subscription->mutex);
        // The deadline is on the steady clock; each wait is bounded by what is left of it, in whole
        // milliseconds rounded up. Only a delivered history ends the wait early: a spurious wake-up
        // is no arrival.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(m_gmdHistoryWait.load(std::memory_order_relaxed));
        // The state is tested before the first wait, so a history delivered during the subscribe
        // call is not missed. onGmdData needs just the subscription's mutex, which the wait
        // releases, and not the creation lock still held here.
        while (!(arrived = subscription->historyArrived != 0)) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) break;
            // With 0.4 ms left this waits 1 ms; rounding down would give 0 and make the loop spin
            // until the deadline.
            const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            subscription->cond.timed_wait(state, boost::posix_time::milliseconds(leftMs));
        }
    }
    const std::string stockCode = meta.m_strCode + "." + meta.m_strMarket;
    if (arrived)
        KD_LOG_INFO(engineLogger(),
                    "PythonCacheData::gmdSubscribe success, stockCode:{}, period:{}, startTime:{}, endTime:{}, count:{}",
                    stockCode, meta.m_nPeriod, region.m_start.m_nTime, region.m_end.m_nTime, region.m_nCount);
    else
        KD_LOG_WARN(engineLogger(),
                    "PythonCacheData::gmdSubscribe timeout, stockCode:{}, period:{}, startTime:{}, endTime:{}, count:{}",
                    stockCode, meta.m_nPeriod, region.m_start.m_nTime, region.m_end.m_nTime, region.m_nCount);
    return subscription;
}

void PythonCacheData::onGmdData(int historyArrived, int /*dataBackType*/, const quoter::QuoterRecords& /*records*/,
                                std::weak_ptr<gmd::Subscription> subscription) {
    const std::shared_ptr<gmd::Subscription> alive = subscription.lock();
    // State 0 means that the history is not in yet, so the waiter sleeps on.
    if (!alive || historyArrived == 0) return;
    {
        // Written under the exclusive lock, so the change cannot fall between the waiter's test
        // and its sleep, where the signal would be lost.
        boost::unique_lock<boost::shared_mutex> state(alive->mutex);
        if (alive->historyArrived != 0) return;
        alive->historyArrived = historyArrived;
    }
    // Signalled after the mutex is released, so a woken waiter can take it at once; alive keeps
    // the condition variable in existence during the call.
    alive->cond.notify_all();
}

void PythonCacheData::addGmdSubscription(const std::string& requestId, std::shared_ptr<gmd::Subscription> subscription) {
    boost::unique_lock<boost::shared_mutex> lock(m_gmdRegistryLock);
    m_gmdRegistry[requestId].insert(std::move(subscription));
}

void PythonCacheData::removeGmdSubscriptions(const std::string& requestId) {
    std::set<std::shared_ptr<gmd::Subscription>> released;  // let go after both locks
    {
        boost::unique_lock<boost::shared_mutex> lock(m_gmdRegistryLock);
        const auto found = m_gmdRegistry.find(requestId);
        if (found == m_gmdRegistry.end()) return;
        released.swap(found->second);
        m_gmdRegistry.erase(found);
    }
    // While this lock is held, gmdSubscribe can hand out no further reference from the key table,
    // so the counts below cannot grow through it.
    boost::unique_lock<boost::shared_mutex> lock(m_gmdSubscriptionsLock);
    for (const auto& subscription : released) {
        // Held by the key table and this set only: no other strategy and no caller has it.
        if (subscription.use_count() != 2) continue;
        const auto found = m_gmdSubscriptions.find(gmd::subscriptionKey(subscription->meta, subscription->region));
        // The key may by now belong to a newer subscription, so the pointer is compared too. The
        // erase leaves the reference in released, which is declared before the lock and so
        // destroyed after it: unsubscribe runs without the lock.
        if (found != m_gmdSubscriptions.end() && found->second == subscription) m_gmdSubscriptions.erase(found);
    }
}

}  // namespace se
