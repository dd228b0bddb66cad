/*
 * Cancels accepted push subscriptions at the data source when the objects that stand for them are
 * destroyed.
 */
#include "wholequotesub.h"

#include "feedwell/PushQuoter.h"

namespace se {

WholeQuoteSub::~WholeQuoteSub() {
    if (!m_bSubscribed) return;
    m_bSubscribed = false;
    kolm::unsubPushQuoter(m_param, m_nHandle);
}

CompositeSub::~CompositeSub() {
    // The loop fixes the release order, which a vector's own destructor leaves unspecified.
    for (auto& member : m_members) member.reset();
}

}  // namespace se
