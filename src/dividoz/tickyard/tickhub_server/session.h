#pragma once
#include <boost/shared_ptr.hpp>

namespace net {
class NetConnection;
}

namespace se {

// The base of every client session of the quote server: what the session registry gives it
// (its number and its connection). The server's own sessions derive from it and are held by
// std::shared_ptr.
class Session {
public:
    Session() = default;
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    long long m_nSessionId = 0;                            // 0 until attached
    boost::shared_ptr<net::NetConnection> m_pConnection;   // empty until attached
};

}  // namespace se
