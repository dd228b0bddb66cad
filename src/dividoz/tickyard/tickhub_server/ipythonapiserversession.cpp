#include "ipythonapiserversession.h"

#include <boost/thread/locks.hpp>

#include <mutex>

namespace se {

Subscription::~Subscription() = default;

IPythonApiServerSession::IPythonApiServerSession(boost::asio::io_service& responseLoop)
    : m_responseLoop(responseLoop), m_strand(responseLoop), m_work(responseLoop) {}

IPythonApiServerSession::~IPythonApiServerSession() {
    endSubscriptions();
    // The work guard, the strand and the rest go in reverse order of declaration.
}

// The subscriptions end outside the lock: ending one waits for its callback in progress, which may
// itself want the lock. So what leaves the map is held by a variable declared before the lock,
// which is destroyed after the lock is released.
void IPythonApiServerSession::addSubscription(long long id, std::shared_ptr<Subscription> subscription) {
    std::lock_guard<boost::shared_mutex> lock(m_subscriptionLock);
    subscription.swap(m_subscriptions[id]);
}

bool IPythonApiServerSession::endSubscription(long long id) {
    std::shared_ptr<Subscription> ending;
    std::lock_guard<boost::shared_mutex> lock(m_subscriptionLock);
    const auto found = m_subscriptions.find(id);
    if (found == m_subscriptions.end()) return false;
    ending.swap(found->second);
    m_subscriptions.erase(found);
    return true;
}

void IPythonApiServerSession::endSubscriptions() {
    std::map<long long, std::shared_ptr<Subscription>> ending;
    std::lock_guard<boost::shared_mutex> lock(m_subscriptionLock);
    ending.swap(m_subscriptions);
}

std::vector<long long> IPythonApiServerSession::subscriptionIds() {
    std::vector<long long> ids;
    boost::shared_lock<boost::shared_mutex> lock(m_subscriptionLock);
    ids.reserve(m_subscriptions.size());
    for (const auto& entry : m_subscriptions) ids.push_back(entry.first);
    return ids;
}

}  // namespace se
