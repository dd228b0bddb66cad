/*
 * Keeps each session in two maps, by number and by connection, and changes both under one
 * exclusive lock. attach numbers a session and hands it to insert; find reads only the connection
 * map, under a shared lock; remove and removeAll take sessions out of both. Pointers leaving the
 * maps are moved to variables or to the caller, so session destructors run after the lock is
 * released.
 */
#include "sessionregistry.h"

#include <boost/thread/locks.hpp>

#include <mutex>
#include <utility>

namespace se {

Session::~Session() = default;

std::shared_ptr<Session> SessionRegistry::attach(boost::shared_ptr<net::NetConnection> conn,
                                                 std::shared_ptr<Session> session) {
    if (!conn) return nullptr;
    if (!session) session = std::make_shared<Session>();
    // Not yet visible to other threads: set up without the lock.
    session->m_nSessionId = ++m_nLastId;
    session->m_pConnection = std::move(conn);
    // Receives the session that held this connection before. It lives in attach, outside insert's
    // lock, so a session nobody else holds is destroyed when attach returns.
    std::shared_ptr<Session> replaced;
    insert(session, replaced);
    return session;
}

std::shared_ptr<Session> SessionRegistry::insert(std::shared_ptr<Session> session,
                                                 std::shared_ptr<Session>& replaced) {
    if (!session || !session->m_pConnection) return nullptr;
    std::shared_ptr<Session> previous;
    std::lock_guard<boost::shared_mutex> lock(m_mutex);
    std::shared_ptr<Session>& byId = m_sessionsById[session->m_nSessionId];
    previous = byId;
    byId = session;
    std::shared_ptr<Session>& byConnection = m_sessionsByConnection[session->m_pConnection];
    replaced = byConnection;
    byConnection = session;
    // Storing session 2 on a connection that held session 1 erases number 1. When the same session
    // is stored again the erase is skipped, as it would remove the entry just written.
    if (replaced && replaced != session) m_sessionsById.erase(replaced->m_nSessionId);
    return previous;
}

std::shared_ptr<Session> SessionRegistry::find(const boost::shared_ptr<net::NetConnection>& conn) const {
    boost::shared_lock<boost::shared_mutex> lock(m_mutex);
    const auto found = m_sessionsByConnection.find(conn);
    return found == m_sessionsByConnection.end() ? nullptr : found->second;
}

std::shared_ptr<Session> SessionRegistry::remove(const boost::shared_ptr<net::NetConnection>& conn) {
    std::lock_guard<boost::shared_mutex> lock(m_mutex);
    const auto found = m_sessionsByConnection.find(conn);
    if (found == m_sessionsByConnection.end()) return nullptr;
    // Moved out before the erase destroys the map node, because the session's number is still
    // needed for the other map.
    std::shared_ptr<Session> session = std::move(found->second);
    m_sessionsByConnection.erase(found);
    m_sessionsById.erase(session->m_nSessionId);
    return session;
}

std::vector<std::shared_ptr<Session>> SessionRegistry::removeAll() {
    IdIndex byId;
    ConnectionIndex byConnection;
    {
        std::lock_guard<boost::shared_mutex> lock(m_mutex);
        // Swapping empties both maps without releasing a session. byConnection keeps a second
        // reference to each until the return.
        byId.swap(m_sessionsById);
        byConnection.swap(m_sessionsByConnection);
    }
    std::vector<std::shared_ptr<Session>> removed;
    removed.reserve(byId.size());
    for (auto& entry : byId) removed.push_back(std::move(entry.second));
    return removed;
}

}  // namespace se
