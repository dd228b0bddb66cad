/*
 * Accepts connections on one port, keeps track of them until they have closed and passes their
 * events and requests to the request processor. The constructor binds, start arms the first accept
 * and the idle sweep, and both re-arm themselves until stop. Handlers may run on several loop
 * threads, so m_mutex guards the acceptor, the timers and the connection map, while connections
 * are started and closed, and the processor called, without it. Pending operations hold a shared
 * pointer to the listener, which must therefore be owned by one before start is called.
 */
#include "RPCListener.h"

#include "CloseOnExec.h"
#include "NetLog.h"
#include "net/NetError.h"
#include "net/RPCRequestProcessor.h"
#include "utils/Clock.h"
#include "utils/KDError.h"
#include "utils/Log.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace net {
namespace {

// The kinds taken from clients, one bit for each; replies and pushes travel the other way.
constexpr unsigned kServerKinds = (1u << FRAME_REQUEST) | (1u << FRAME_HEARTBEAT);
constexpr std::chrono::milliseconds kAcceptRetry(100);

boost::asio::ip::address parseAddress(const std::string& host) {
    boost::system::error_code error;
    const boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
    if (error) throw utils::KDError(NET_BAD_ADDRESS, "\"" + host + "\" is not an IP address");
    return address;
}

// Opens (non-blocking: connections are taken when it is readable), binds and listens; false with
// `error` set when any step fails.
bool listenAt(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp::endpoint& endpoint,
              bool reuseAddress, boost::system::error_code& error) {
    boost::system::error_code ignored;
    // A second attempt reuses the acceptor that the first may have left open, and an open one
    // cannot be opened again.
    acceptor.close(ignored);
    if (!openCloseOnExec(acceptor, endpoint.protocol(), error)) return false;
    // These calls return the error code, which tests true on failure; hence the negation on the
    // last line.
    if (acceptor.non_blocking(true, error)) return false;
    if (reuseAddress && acceptor.set_option(boost::asio::socket_base::reuse_address(true), error)) return false;
    if (acceptor.bind(endpoint, error)) return false;
    return !acceptor.listen(boost::asio::socket_base::max_listen_connections, error);
}

// A wake-up that found no connection to take: the peer gave up, or the call was interrupted.
bool nothingToAccept(const boost::system::error_code& error) {
    return error == boost::asio::error::would_block || error == boost::asio::error::try_again ||
           error == boost::asio::error::connection_aborted || error == boost::asio::error::interrupted;
}

}  // namespace

RPCListener::RPCListener(boost::asio::io_service& loop, const std::string& name, const std::string& host,
                         unsigned short port, bool reuseAddress, boost::shared_ptr<RPCRequestProcessor> processor)
    : m_strName(name),
      m_processor(std::move(processor)),
      m_acceptor(loop),
      m_retryTimer(loop),
      m_sweepTimer(loop) {
    const boost::asio::ip::address address = parseAddress(host);
    boost::system::error_code error;
    if (!listenAt(m_acceptor, {address, port}, reuseAddress, error)) {
        // Port 0 already asked for a free port, so trying it again would gain nothing. For a taken
        // port 8080 the second attempt asks for port 0, and if that fails too, the message carries
        // the second error.
        if (port == 0 || !listenAt(m_acceptor, {address, 0}, reuseAddress, error))
            throw utils::KDError(NET_BIND_FAILED, "server \"" + name + "\" cannot listen on " + host + ": " + error.message());
        KD_LOG_WARN(netLogger(), "server \"{0}\" cannot listen on {1}:{2}; it listens on port {3} instead", name, host,
                    port, m_acceptor.local_endpoint().port());
    }
    // Read back from the socket, because the number is not known beforehand when the system chose
    // it.
    m_nPort = m_acceptor.local_endpoint().port();
}

bool RPCListener::start(const NetSettings& settings, bool idleLimit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bStarted || m_bStopped) return false;
    m_bStarted = true;
    m_settings = settings;
    // The Locked functions expect the caller to hold m_mutex and do not take it themselves.
    acceptLocked();
    if (idleLimit && settings.m_nIdleMs > 0) sweepLocked();
    return true;
}

void RPCListener::stop() {
    // Collected under the lock and closed after it: onClosed takes m_mutex, so a close that
    // reached it on this thread would deadlock. The shared pointers keep the connections alive in
    // between.
    std::vector<boost::shared_ptr<TcpConnection>> open;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped) return;
        m_bStopped = true;
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_retryTimer.cancel();
        m_sweepTimer.cancel();
        for (const auto& entry : m_connections)
            if (boost::shared_ptr<TcpConnection> connection = entry.second.lock()) open.push_back(connection);
    }
    for (const auto& connection : open) connection->closeBecause("server stopped", false);
}

void RPCListener::waitForConnectionsLost() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns at once when no connection is registered. onClosed does the waking.
    m_connectionsLost.wait(lock, [this] { return m_connections.empty(); });
}

// Boost.Asio's accept makes sockets that a started process would inherit: the listener waits
// until the acceptor is readable and takes the connection itself, close-on-exec.
void RPCListener::acceptLocked() {
    // One wait reports readiness once, so onAcceptable has to arm the next one on every path that
    // goes on accepting.
    m_acceptor.async_wait(boost::asio::ip::tcp::acceptor::wait_read,
                          [self = shared_from_this()](const boost::system::error_code& error) { self->onAcceptable(error); });
}

void RPCListener::onAcceptable(const boost::system::error_code& waitError) {
    boost::shared_ptr<TcpConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // stop closes the acceptor, which completes the pending wait with an error. Testing the
        // flag first keeps that from being logged as a failed accept.
        if (m_bStopped) return;
        boost::system::error_code error = waitError;
        boost::asio::ip::tcp::socket socket(m_acceptor.get_executor());
        // The acceptor is non-blocking, so a connection that vanished since the wake-up gives
        // would_block here and does not hang the worker with the mutex held.
        if (!error) acceptCloseOnExec(m_acceptor, socket, error);
        if (nothingToAccept(error)) {
            acceptLocked();
            return;
        }
        if (error) {
            // Out of descriptors, for one: wait a little rather than spin on a listener that stays ready.
            KD_LOG_WARN(netLogger(), "server \"{0}\" failed to accept a connection: {1}", m_strName, error.message());
            m_retryTimer.expires_after(kAcceptRetry);
            m_retryTimer.async_wait([self = shared_from_this()](const boost::system::error_code& retryError) {
                std::lock_guard<std::mutex> retryLock(self->m_mutex);
                // A timer that expired just before stop cancelled it arrives without an error, so
                // the flag is tested too.
                if (!retryError && !self->m_bStopped) self->acceptLocked();
            });
            return;
        }
        connection = TcpConnection::create(std::move(socket), m_settings, kServerKinds, shared_from_this());
        // Registered before it starts, so that stop and the sweep can find it and onClosed has an
        // entry to erase.
        m_connections[connection.get()] = connection;
        acceptLocked();
    }
    // Outside the lock, because start runs onOpened on this thread and the processor may take its
    // time or call back into the listener. Accepting is already armed, so another worker can take
    // the next connection meanwhile.
    connection->start();
}

void RPCListener::sweepLocked() {
    // A quarter of the idle limit, kept between 10 and 1000 ms: a limit of 2000 sweeps every 500,
    // 60000 every 1000 and 20 every 10. An idle connection is thus closed up to about one interval
    // after its limit.
    const std::int64_t interval = std::min<std::int64_t>(1000, std::max<std::int64_t>(10, m_settings.m_nIdleMs / 4));
    m_sweepTimer.expires_after(std::chrono::milliseconds(interval));
    m_sweepTimer.async_wait([self = shared_from_this()](const boost::system::error_code& error) { self->onSweep(error); });
}

void RPCListener::onSweep(const boost::system::error_code& error) {
    if (error) return;
    const std::int64_t now = utils::clockSource()->steadyMs();
    std::vector<boost::shared_ptr<TcpConnection>> idle;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped) return;
        for (const auto& entry : m_connections) {
            boost::shared_ptr<TcpConnection> connection = entry.second.lock();
            // An entry whose connection has already been destroyed yields null and is passed over.
            if (connection && now - connection->lastActivityMs() > m_settings.m_nIdleMs) idle.push_back(connection);
        }
        sweepLocked();
    }
    // As in stop, closing waits until the lock is released.
    for (const auto& connection : idle) connection->closeBecause("idle timeout", true);
}

void RPCListener::onOpened(const boost::shared_ptr<NetConnection>& connection) {
    m_processor->connectionMade(connection);
}

void RPCListener::onFrame(const boost::shared_ptr<NetConnection>& connection, const Frame& frame) {
    // Heartbeats need no answer; their bytes count as activity, which keeps a quiet client from
    // the idle sweep.
    if (frame.header.kind == FRAME_REQUEST) m_processor->process(connection, frame);
}

void RPCListener::onClosed(const boost::shared_ptr<NetConnection>& connection, const std::string& reason) {
    // The processor hears of the loss before the entry goes, so that waitForConnectionsLost cannot
    // return while its handler is still running. The mutex is not yet held, which leaves the
    // handler free to call the listener.
    m_processor->connectionLost(connection, reason);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.erase(connection.get());
    if (m_connections.empty()) m_connectionsLost.notify_all();
}

}  // namespace net
