#pragma once
#include "subscription.h"

#include "feedwell/PushQuoteParam.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace se {

// One market of a whole-market subscription: the push subscription made at the data source for
// it. Filled by the request thread before its pushes start; the destructor ends the pushes once
// when they were accepted.
class WholeQuoteSub : public Subscription {
public:
    explicit WholeQuoteSub(long long compositeId) : m_nCompositeId(compositeId) {}
    ~WholeQuoteSub() override;

    bool m_bSubscribed = false;  // the data source accepted the push subscription
    int64_t m_nHandle = 0;       // the data source's handle
    const long long m_nCompositeId;  // the seq of the owning CompositeSub, sent with every push
    kolm::PushQuoteParam m_param;    // the market and, unless the whole market is wanted, its codes
};

// What a client subscribed with one subscribeWholeQuote: one member per market, in ascending
// market order, all pushed under the composite's id.
class CompositeSub : public Subscription {
public:
    explicit CompositeSub(long long id) : m_nId(id) {}
    // Releases the members in list order.
    ~CompositeSub() override;

    const long long m_nId;
    std::vector<std::shared_ptr<WholeQuoteSub>> m_members;
};

}  // namespace se
