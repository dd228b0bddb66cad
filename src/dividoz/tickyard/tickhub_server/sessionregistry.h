#pragma once
#include "session.h"

#include <boost/smart_ptr/owner_less.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace se {

// The sessions of the quote server by number and by connection. A session is attached when its
// connection is made and removed when it is lost; any thread finds the session of the connection
// a request came on. Every operation is thread-safe: lookups share the lock, changes take it
// alone, and no session is released while the lock is held (removed sessions go back to the
// caller, who drops them after).
class SessionRegistry {
public:
    SessionRegistry() = default;
    SessionRegistry(const SessionRegistry&) = delete;
    SessionRegistry& operator=(const SessionRegistry&) = delete;

    // Gives the session (a plain Session when empty) the next number (the first is 1) and the
    // connection, and registers it. An empty connection registers nothing, uses no number and
    // gives the empty pointer.
    std::shared_ptr<Session> attach(boost::shared_ptr<net::NetConnection> conn, std::shared_ptr<Session> session);

    // The session of the connection, or the empty pointer. Handles sharing ownership of one
    // connection are one key.
    std::shared_ptr<Session> find(const boost::shared_ptr<net::NetConnection>& conn) const;

    // Unregisters and returns the session of the connection; the empty pointer when it had none.
    std::shared_ptr<Session> remove(const boost::shared_ptr<net::NetConnection>& conn);

    // Unregisters every session and hands them to the caller (a session nobody else holds is
    // destroyed when the caller lets go of it).
    std::vector<std::shared_ptr<Session>> removeAll();

private:
    // Stores an attached session under its number and its connection. A session that held the
    // connection before leaves both maps, so the maps always hold the same sessions. Returns the
    // session registered under the same number before (normally none), and hands the replaced
    // one out through `replaced` for release after the lock.
    std::shared_ptr<Session> insert(std::shared_ptr<Session> session, std::shared_ptr<Session>& replaced);

    typedef std::map<long long, std::shared_ptr<Session>> IdIndex;
    typedef std::map<boost::shared_ptr<net::NetConnection>, std::shared_ptr<Session>,
                     boost::owner_less<boost::shared_ptr<net::NetConnection>>>
        ConnectionIndex;

    std::atomic<long long> m_nLastId{0};
    mutable boost::shared_mutex m_mutex;  // guards both maps
    IdIndex m_sessionsById;
    ConnectionIndex m_sessionsByConnection;
};

}  // namespace se
