/*
 * Gives callers a blocking request and reply over one connection that is served by a private event
 * loop on its own thread. A call registers its sequence number with the shared core, sends the
 * request and sleeps in the core until the matching reply, a close or the timeout. The heartbeat
 * timer is touched on the loop thread, which other threads reach by posting to it. The destructor
 * closes the connection, lets the loop run dry and joins the thread.
 */
#include "net/RPCClient.h"

#include "ClientCore.h"
#include "CloseOnExec.h"
#include "TcpConnection.h"
#include "net/NetError.h"
#include "net/NetPackageAlloc.h"
#include "utils/KDError.h"
#include "utils/ThreadName.h"

#include <boost/make_shared.hpp>

#include <chrono>

namespace net {
namespace {

// Bit n stands for frame kind n, the form in which FrameReader tests the kind of a received
// header.
constexpr unsigned kClientKinds = (1u << FRAME_REPLY) | (1u << FRAME_PUSH);

}  // namespace

RPCClient::RPCClient(const NetSettings& settings)
    : m_settings(settings),
      m_heartbeat(m_loop),
      m_work(new boost::asio::executor_work_guard<boost::asio::io_service::executor_type>(m_loop.get_executor())),
      m_core(boost::make_shared<ClientCore>()),
      m_thread([this] {
          utils::setThreadName("rpc_client");
          m_loop.run();
      }) {}

RPCClient::~RPCClient() {
    close();
    // The read chain ends with the closed connection and the heartbeat was cancelled: once the
    // guard is gone the loop runs out of work and the thread ends.
    boost::asio::post(m_loop, [this] { m_work.reset(); });
    // The handlers posted to the loop capture this, so the thread must have ended before the
    // members are destroyed.
    m_thread.join();
}

void RPCClient::setPushHandler(const PushHandler& handler) { m_core->setPushHandler(handler); }

void RPCClient::connect(const std::string& host, unsigned short port) {
    boost::system::error_code error;
    const boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
    if (error) throw utils::KDError(NET_BAD_ADDRESS, "\"" + host + "\" is not an IP address");
    boost::asio::ip::tcp::socket socket(m_loop);
    const boost::asio::ip::tcp::endpoint endpoint(address, port);
    if (!openCloseOnExec(socket, endpoint.protocol(), error) || socket.connect(endpoint, error))
        throw utils::KDError(NET_CONNECT_FAILED,
                             "cannot connect to " + host + ":" + std::to_string(port) + ": " + error.message());
    const boost::shared_ptr<TcpConnection> connection =
        TcpConnection::create(std::move(socket), m_settings, kClientKinds, m_core);
    if (!m_core->attach(connection)) throw utils::KDError(NET_CONNECT_FAILED, "the client has connected before");
    connection->start();
    // Posted because arming here would touch the timer from the caller's thread while the loop may
    // be using it. With an idle limit of 0 no heartbeat is sent.
    if (m_settings.m_nIdleMs > 0) boost::asio::post(m_loop, [this] { armHeartbeat(); });
}

void RPCClient::armHeartbeat() {
    // A third of the idle limit puts more than one heartbeat inside it: a limit of 30000 ms gives
    // one every 10000 ms.
    m_heartbeat.expires_after(std::chrono::milliseconds(m_settings.m_nIdleMs / 3));
    m_heartbeat.async_wait([this](const boost::system::error_code& error) {
        const boost::shared_ptr<NetConnection> connection = m_core->connection();
        // Cancelling cannot recall a timer that has already expired, so the connection is checked
        // as well as the error. Returning without arming again ends the chain.
        if (error || !connection || !connection->isOpen()) return;
        FrameHeader header;
        header.kind = FRAME_HEARTBEAT;
        std::vector<unsigned char> packet(kFrameHeaderSize);
        encodeFrameHeader(header, packet.data());
        connection->send(packet, packet.size(), true);
        armHeartbeat();
    });
}

bson::BSONObj RPCClient::call(const std::string& method, const bson::BSONObj& params, int timeoutMs,
                              unsigned char flag, unsigned char* replyFlag) {
    const boost::shared_ptr<NetConnection> connection = m_core->connection();
    const long long seq = ++m_nNextSeq;
    // The number is registered before the request goes out, because the loop thread may receive
    // the reply before send has even returned.
    if (!connection || !m_core->expect(seq)) throw utils::KDError(NET_NOT_CONNECTED, "the client is not connected");

    std::vector<unsigned char> packet;
    {
        NetPackageAlloc alloc(packet);
        bson::BSONObjBuilder builder(alloc);
        builder.append("method", method);
        builder.append("params", params);
        // Completes the document inside packet; makeRequest throws if it finds none there.
        builder.done();
        std::vector<unsigned char>& bytes = alloc.makeRequest(seq, FRAME_REQUEST, connection, flag);
        if (!connection->send(bytes, bytes.size(), true)) {
            // Nobody will await this number now, so its registration is taken back.
            m_core->forget(seq);
            throw utils::KDError(NET_NOT_CONNECTED, "the client is not connected");
        }
    }
    bool closed = false;
    // Blocks the caller while the loop thread reads the reply, so a call made on the loop thread
    // itself would hold up the very reply it waits for.
    const boost::optional<Frame> reply = m_core->await(seq, timeoutMs, closed);
    if (reply) {
        if (replyFlag) *replyFlag = reply->header.flag;
        return reply->document;
    }
    if (closed) throw utils::KDError(NET_NOT_CONNECTED, "the connection closed before the reply to " + method);
    throw utils::KDError(NET_TIMEOUT, "no reply to " + method + " within " + std::to_string(timeoutMs) + " ms");
}

bool RPCClient::isConnected() const {
    const boost::shared_ptr<NetConnection> connection = m_core->connection();
    return connection && connection->isOpen();
}

void RPCClient::close() {
    if (const boost::shared_ptr<NetConnection> connection = m_core->connection()) connection->close();
    // Posted for the same reason as the arming: the timer stays with the loop thread.
    boost::asio::post(m_loop, [this] { m_heartbeat.cancel(); });
}

}  // namespace net
