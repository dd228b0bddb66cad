#include "quotesubscription.h"

#include "feedwell/QuoteSource.h"

#include <mutex>

namespace se {

QuoteSubscription::~QuoteSubscription() {
    if (!m_bSubscribed) return;
    m_bSubscribed = false;
    kolm::unsubQuote(m_nHandle);
}

void QuoteSubscription::noteHistoryArrived(int historyArrived) {
    if (historyArrived == 0) return;
    {
        std::unique_lock<std::shared_mutex> lock(m_stateLock);
        if (m_nHistoryArrived != 0) return;
        m_nHistoryArrived = historyArrived;
    }
    m_arrived.notify_all();
}

bool QuoteSubscription::waitForHistory(std::chrono::milliseconds limit) {
    std::shared_lock<std::shared_mutex> lock(m_stateLock);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The predicate is checked after every wake-up: only the history, or the deadline, ends the wait.
    return m_arrived.wait_until(lock, deadline, [this] { return m_nHistoryArrived != 0; });
}

}  // namespace se
