#pragma once
#include "ConnectionHandler.h"
#include "TcpConnection.h"
#include "net/NetSettings.h"

#include <boost/asio/io_service.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace net {

class RPCRequestProcessor;

// The working part of an RPCServer, shared with its connections and pending operations so that it
// lives until the last of them ends: the acceptor, the live connections, the idle sweep. It hands
// connection events and frames to the request processor. Calls on the acceptor and the timers are
// made under m_mutex, so stop() is safe from any thread.
class RPCListener final : public ConnectionHandler, public boost::enable_shared_from_this<RPCListener> {
public:
    // Binds host:port at once. A port that cannot be bound is replaced by a free one, with a WARN
    // line; throws utils::KDError when the host is not an address or nothing can be bound.
    RPCListener(boost::asio::io_service& loop, const std::string& name, const std::string& host,
                unsigned short port, bool reuseAddress, boost::shared_ptr<RPCRequestProcessor> processor);

    unsigned short port() const { return m_nPort; }

    // Starts accepting. With idleLimit, connections that neither send nor take any bytes for
    // settings.m_nIdleMs are closed. False when already started or stopped.
    bool start(const NetSettings& settings, bool idleLimit);

    // Closes the acceptor and every connection; each closed connection reports "onError" on the loop.
    void stop();
    // After stop(): blocks until every connection has reported "onError" and its handler has
    // returned. Only from a thread that does not run the loop, while other threads run it.
    void waitForConnectionsLost();

    void onOpened(const boost::shared_ptr<NetConnection>& connection) override;
    void onFrame(const boost::shared_ptr<NetConnection>& connection, const Frame& frame) override;
    void onClosed(const boost::shared_ptr<NetConnection>& connection, const std::string& reason) override;

private:
    void acceptLocked();
    void onAcceptable(const boost::system::error_code& error);
    void sweepLocked();
    void onSweep(const boost::system::error_code& error);

    const std::string m_strName;
    const boost::shared_ptr<RPCRequestProcessor> m_processor;
    unsigned short m_nPort = 0;

    std::mutex m_mutex;  // guards the calls on the acceptor and timers, and everything below
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_retryTimer;  // re-arms accepting after a failed accept
    boost::asio::steady_timer m_sweepTimer;
    NetSettings m_settings;
    bool m_bStarted = false;
    bool m_bStopped = false;
    std::map<const NetConnection*, boost::weak_ptr<TcpConnection>> m_connections;  // until "onError" has run
    std::condition_variable m_connectionsLost;  // m_connections became empty
};

}  // namespace net
