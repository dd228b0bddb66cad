#pragma once
// The base of the strategy engine's market-data cache, as the host reaches it.
#include "quoter/IQuoteSub.h"
#include "quoter/TSMRequest.h"

#include <boost/thread/recursive_mutex.hpp>

#include <memory>

namespace se {

class ICacheData {
public:
    virtual ~ICacheData();

    // The quote subscriber through which the cache reads and subscribes quote series; each
    // strategy hands over the one it receives. Any thread.
    void setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber);
    std::shared_ptr<quoter::IQuoteSub> getQuoteSubscriber() const;

    // Prepares a request before it is subscribed or read: a period the quote source does not keep
    // is asked for in the period it is built from. This cache keeps every period as requested, so
    // the request stays as it is.
    void convertTSMRequestPtr(std::shared_ptr<quoter::TSMRequest> request);

protected:
    // The cache lock: guards the cache's tables. Recursive, so code that holds it may call back
    // into the cache on the same thread.
    mutable boost::recursive_mutex m_cacheLock;

private:
    std::shared_ptr<quoter::IQuoteSub> m_pQuoteSubscriber;  // std::atomic_load / atomic_store only
};

}  // namespace se
