#pragma once
#include "ConnectionHandler.h"
#include "net/RPCClient.h"

#include <boost/optional.hpp>

#include <condition_variable>
#include <map>
#include <mutex>

namespace net {

// The client's side of its connection: matches replies to waiting calls by seq and hands pushes
// to the push handler. Calls wait on any thread; frames arrive on the client's thread.
class ClientCore final : public ConnectionHandler {
public:
    // Before the connection starts: frames read it without the lock.
    void setPushHandler(const RPCClient::PushHandler& handler);
    // False when a connection was attached before: a client connects once.
    bool attach(const boost::shared_ptr<NetConnection>& connection);
    // Empty before attach and once the connection has closed (which lets it go).
    boost::shared_ptr<NetConnection> connection() const;

    // Registers a call before its request is sent; false when the connection is closed.
    bool expect(long long seq);
    // The reply frame to `seq` within timeoutMs; none after a timeout or when the connection
    // closed. Forgets the call either way.
    boost::optional<Frame> await(long long seq, int timeoutMs, bool& closed);
    void forget(long long seq);

    void onOpened(const boost::shared_ptr<NetConnection>& connection) override;
    void onFrame(const boost::shared_ptr<NetConnection>& connection, const Frame& frame) override;
    void onClosed(const boost::shared_ptr<NetConnection>& connection, const std::string& reason) override;

private:
    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_replied;
    std::map<long long, boost::optional<Frame>> m_calls;
    boost::shared_ptr<NetConnection> m_connection;
    RPCClient::PushHandler m_push;  // written before the connection starts
    bool m_bAttached = false;
    bool m_bClosed = false;
};

}  // namespace net
