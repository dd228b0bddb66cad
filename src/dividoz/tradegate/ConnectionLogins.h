#pragma once
// The accounts each client connection of a gateway program has sent a login for: orders, cancels
// and queries are forwarded only for a module account key ("<platform>_<broker>_<account>") that
// a login on the same connection was forwarded for, so one client cannot trade another's account.
// Whether the login succeeded is the module's to check. Thread-safe; a lost connection is
// forgotten by forget(), or at the latest by the next add() once nothing holds it.
#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include <map>
#include <set>
#include <shared_mutex>
#include <string>

namespace net {
class NetConnection;
}

namespace broker {

class ConnectionLogins {
public:
    typedef boost::shared_ptr<net::NetConnection> ConnectionPtr;

    void add(const ConnectionPtr& connection, const std::string& accountKey);
    bool has(const ConnectionPtr& connection, const std::string& accountKey) const;
    void forget(const ConnectionPtr& connection);

private:
    mutable std::shared_mutex m_lock;  // guards m_accounts
    std::map<boost::weak_ptr<net::NetConnection>, std::set<std::string>,
             boost::owner_less<boost::weak_ptr<net::NetConnection>>>
        m_accounts;
};

}  // namespace broker
