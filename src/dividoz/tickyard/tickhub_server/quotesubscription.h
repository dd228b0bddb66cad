#pragma once
#include "subscription.h"

#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <shared_mutex>
#include <string>

namespace se {

// One quote series a client subscribed with subscribeQuote: the request as received, the series
// key and region given to the data source, and the data source's handle. The request thread fills
// the fields before the subscription is shared and does not change them after, except the
// subscribed flag and the handle, which only the destructor reads. The history-arrived value is
// guarded by the state lock, so the request thread can wait for the history while the session's
// strand records it.
class QuoteSubscription : public Subscription {
public:
    QuoteSubscription() = default;
    // Ends the delivery at the data source once, when it was accepted.
    ~QuoteSubscription() override;

    // Records the first non-zero value and wakes the waiters; 0, or any later value, changes nothing.
    void noteHistoryArrived(int historyArrived);
    // Waits until a non-zero value has been recorded or the limit has passed on the steady clock,
    // whatever wakes it meanwhile; true when the history arrived.
    bool waitForHistory(std::chrono::milliseconds limit);

    std::string m_strStockCode;  // the request's stockCode as received: the key of every push
    std::string m_strPeriod;
    std::string m_strStartTime;
    std::string m_strEndTime;
    int m_nCount = 0;  // the request's count before clamping
    quoter::TSMetaInfo m_meta;
    quoter::TRegionInfo m_region;
    bool m_bSubscribed = false;  // the data source accepted it
    int64_t m_nHandle = 0;       // the data source's handle
    long long m_nId = 0;         // the subscription's seq in its session

private:
    int m_nHistoryArrived = 0;  // the first non-zero history-arrived value; never reset
    std::shared_mutex m_stateLock;
    std::condition_variable_any m_arrived;
};

}  // namespace se
