#pragma once
#include "python/subscription.h"
#include "python/workthreadobject.h"
#include "quoter/TSMRequest.h"
#include "quoter/TSMetaInfo.h"

#include <cstdint>
#include <memory>
#include <string>

namespace se {

// One quote series a strategy subscribed at the process's quote subscriber, with the script
// function its batches go to. Made on "python_work_thread"; it may be destroyed on any thread
// (the script function is released on the work thread).
class QuoteSubscription : public Subscription {
public:
    QuoteSubscription(std::string requestId, quoter::TSMetaInfo meta, std::shared_ptr<quoter::TSMRequest> request,
                      WorkThreadObject callback)
        : requestId(std::move(requestId)), meta(std::move(meta)), request(std::move(request)),
          callback(std::move(callback)) {}

    // Cancels the series at the process's quote subscriber once it was subscribed (seq > 0).
    void unsubscribe() override;

    std::string requestId;  // of the owning strategy
    quoter::TSMetaInfo meta;
    int64_t seq = 0;  // the quote subscriber's sequence; 0 until subscribed
    std::shared_ptr<quoter::TSMRequest> request;
    WorkThreadObject callback;
};

}  // namespace se
