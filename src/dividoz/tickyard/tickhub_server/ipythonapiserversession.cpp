#include "ipythonapiserversession.h"

#include <boost/thread/locks.hpp>

#include <mutex>

namespace se {

Subscription::~Subscription() = default;

IPythonApiServerSession::IPythonApiServerSession(boost::asio::io_service& responseLoop)
    : m_responseLoop(responseLoop), m_strand(responseLoop), m_work(responseLoop) {}

IPythonApiServerSession::~IPythonApiServerSession() {
    // The subscriptions end outside the lock: ending one waits for its callback in progress, which
    // may itself want the lock.
    std::map<long long, std::shared_ptr<Subscription>> ending;
    {
        std::lock_guard<boost::shared_mutex> lock(m_subscriptionLock);
        ending.swap(m_subscriptions);
    }
    ending.clear();
    // The work guard, the strand and the rest go in reverse order of declaration.
}

}  // namespace se
