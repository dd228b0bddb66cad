/*
 * Remembers account keys per connection under weak pointers, so an entry never keeps a connection
 * alive; changes take the lock exclusively, while lookups share it.
 */
#include "ConnectionLogins.h"

#include "net/NetConnection.h"

#include <iterator>
#include <mutex>

namespace broker {

void ConnectionLogins::add(const ConnectionPtr& connection, const std::string& accountKey) {
    if (!connection) return;
    std::unique_lock<std::shared_mutex> lock(m_lock);
    // Expired keys can still be walked and erased because the map orders by owner, not by address;
    // a new connection at a reused address therefore inherits no logins.
    for (auto entry = m_accounts.begin(); entry != m_accounts.end();)
        entry = entry->first.expired() ? m_accounts.erase(entry) : std::next(entry);
    m_accounts[connection].insert(accountKey);
}

bool ConnectionLogins::has(const ConnectionPtr& connection, const std::string& accountKey) const {
    if (!connection) return false;
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const auto found = m_accounts.find(connection);
    return found != m_accounts.end() && found->second.count(accountKey) != 0;
}

void ConnectionLogins::forget(const ConnectionPtr& connection) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    m_accounts.erase(connection);
}

}  // namespace broker
