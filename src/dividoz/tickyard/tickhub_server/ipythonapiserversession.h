#pragma once
#include "session.h"
#include "subscription.h"

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace se {

// The quote server's record of one client connection: whether the client has logged in, its
// quote subscriptions, and the strand on the server's response loop on which every callback and
// push of the session runs, so that they never run at the same time. The session holds work on
// the response loop while it exists, so the server's destructor releases its sessions before it
// waits for that loop's threads.
//
// Fields are used by the server's handlers directly: the authenticated flag from any request
// thread, the subscriptions under m_subscriptionLock (shared to list, exclusive to change).
class IPythonApiServerSession : public Session {
public:
    // A session that is not logged in and has no subscriptions, with its strand and work on the
    // given loop, which must outlive the session.
    explicit IPythonApiServerSession(boost::asio::io_service& responseLoop);
    // Ends the subscriptions, then lets go of the loop.
    ~IPythonApiServerSession() override;

    // The next subscription id of the session: 1, 2, ..., never reused.
    long long nextSubscriptionId() { return ++m_nLastSubscriptionId; }

    // The subscription map's changes, each under the exclusive lock; a subscription that leaves
    // the map is released after the lock, since ending it may wait for its callback in progress.
    // Stores the subscription under its id, ending one stored there before.
    void addSubscription(long long id, std::shared_ptr<Subscription> subscription);
    // Takes the subscription of the id out of the map and ends it (unless someone else still holds
    // it); false for an unknown id.
    bool endSubscription(long long id);
    // Takes every subscription out of the map and ends those nobody else holds.
    void endSubscriptions();
    // The ids of the subscriptions, ascending (under the shared lock).
    std::vector<long long> subscriptionIds();

    std::atomic<bool> m_bAuthenticated{false};  // set by a successful login
    boost::shared_mutex m_subscriptionLock;      // guards m_subscriptions
    std::map<long long, std::shared_ptr<Subscription>> m_subscriptions;
    std::atomic<long long> m_nLastSubscriptionId{0};
    boost::asio::io_service& m_responseLoop;
    boost::asio::io_service::strand m_strand;
    boost::asio::io_service::work m_work;
};

}  // namespace se
