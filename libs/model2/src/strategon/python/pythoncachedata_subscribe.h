#pragma once
// The shared subscriptions of get_market_data2: one quote subscription per distinct request for
// the whole process, however many strategies read that series bar after bar. The market-data cache
// keeps them by key (PythonCacheData::gmdSubscribe) and under the request id of each strategy that
// obtained one (addGmdSubscription) until those strategies stop (removeGmdSubscriptions).
#include "quoter/IQuoteSub.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace se {
namespace gmd {

// One subscription of one series at the quote subscriber. It carries no records: the reader
// queries the subscriber's store once the history is in. Owned through std::shared_ptr by the
// cache's key table and by the strategies that registered it; the data callback holds it weakly.
class Subscription {
public:
    Subscription() = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    // Unsubscribes at quoteSub when the subscription was made; a refused one calls nothing.
    virtual ~Subscription();

    quoter::TSMetaInfo meta;
    quoter::TRegionInfo region;
    bool subscribed = false;  // the quote subscriber accepted it, under seq
    int64_t seq = 0;
    int32_t historyArrived = 0;  // the first non-zero history state delivered; written once, under mutex
    boost::shared_mutex mutex;
    boost::condition_variable_any cond;  // signalled when historyArrived is set
    std::shared_ptr<quoter::IQuoteSub> quoteSub;  // the cache's subscriber at creation
};

// "__<market>__<code>__<period>__<metaid>__<start>__<end>__<count>", the numbers in plain
// decimal: two requests share a subscription exactly when their keys are equal.
std::string subscriptionKey(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region);

}  // namespace gmd
}  // namespace se
