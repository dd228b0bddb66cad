// Loopback benchmarks of the RPC layer: the RPC server (decode, check, dispatch, build the reply in
// the packet, gathered write) against the bare echo of LoopbackRoundTrips.h, and pushes to 100
// connections against one bare blocking write per push.
#include "LoopbackRoundTrips.h"
#include "net/NetPackageAlloc.h"
#include "net/RPCEngine.h"
#include "net/RPCResponse.h"
#include "net/RPCServer.h"
#include "net/WireFormat.h"

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using boost::asio::ip::tcp;
using kdbench::Bytes;
using kdbench::connectTo;

constexpr int kServerThreads = 4;

// The request every client sends: {"method": "echo", "params": {"n": 1, "text": <64 bytes>}}.
Bytes requestFrame() {
    Bytes packet;
    net::NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder builder(alloc);
    builder.append("method", "echo");
    bson::BSONObjBuilder params(builder.subobjStart("params"));
    params.append("n", 1);
    params.append("text", std::string(64, 'x'));
    params.done();
    builder.done();
    return alloc.makeRequest(1, net::FRAME_REQUEST, nullptr, 0);
}

// The RPC server under test: "echo" answers its params as a reply.
class RpcServerUnderTest {
public:
    RpcServerUnderTest() {
        net::NetSettings settings;
        settings.m_nThreads = kServerThreads;
        m_engine.init(settings);
        m_server = m_engine.createRPCServer("", "bench");
        m_server->getRequestProcessor()->registerFunc(
            "echo", [](const bson::BSONObj& params, long long seq, const boost::shared_ptr<net::NetConnection>& connection,
                       const bson::BSONObj&) {
                net::sendRPCResponse(params, bson::BSONObj(), seq, connection, net::FRAME_REPLY, 0);
                return bson::BSONObj();
            });
        m_server->getRequestProcessor()->registerFunc(
            "onConnected", [this](const bson::BSONObj&, long long, const boost::shared_ptr<net::NetConnection>& connection,
                                  const bson::BSONObj&) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_connections.push_back(connection);
                m_connected.notify_all();
                return bson::BSONObj();
            });
        m_server->start(false);
    }
    ~RpcServerUnderTest() { m_engine.stop(); }

    unsigned short port() const { return m_server->getPort(); }

    std::size_t connectionCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connections.size();
    }
    // The server's side of the connections accepted after the first `from`, once there are `count`.
    std::vector<boost::shared_ptr<net::NetConnection>> connectionsAfter(std::size_t from, std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_connected.wait(lock, [&] { return m_connections.size() >= from + count; });
        return std::vector<boost::shared_ptr<net::NetConnection>>(m_connections.begin() + from,
                                                                  m_connections.begin() + from + count);
    }

private:
    net::RPCEngine m_engine;
    boost::shared_ptr<net::RPCServer> m_server;
    std::mutex m_mutex;
    std::condition_variable m_connected;
    std::vector<boost::shared_ptr<net::NetConnection>> m_connections;
};

RpcServerUnderTest& rpcServer() {
    static RpcServerUnderTest server;
    return server;
}

void BM_EchoRoundTrip(benchmark::State& state) { kdbench::roundTrips(state, kdbench::echoServer().port(), requestFrame()); }
void BM_RpcRoundTrip(benchmark::State& state) { kdbench::roundTrips(state, rpcServer().port(), requestFrame()); }
BENCHMARK(BM_EchoRoundTrip)->Threads(1)->Threads(64)->UseRealTime();
BENCHMARK(BM_RpcRoundTrip)->Threads(1)->Threads(64)->UseRealTime();

constexpr std::size_t kPushConnections = 100;

// The push a benchmark sends, {"method": "pushQuote", "params": {...}}, built into its packet.
Bytes& buildPush(Bytes& packet, long long seq, const boost::shared_ptr<net::NetConnection>& connection) {
    net::NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder push(alloc);
    push.append("method", "pushQuote");
    bson::BSONObjBuilder params(push.subobjStart("params"));
    params.append("seq", seq);
    params.append("lastPrice", 10.5);
    params.append("volume", 123456789LL);
    params.append("code", "600000.SH");
    params.done();
    push.done();
    return alloc.makeRequest(0, net::FRAME_PUSH, connection, 1);
}

// One client thread per socket reading frames until the socket ends, counting them.
class PushReaders {
public:
    explicit PushReaders(std::vector<tcp::socket>& sockets) {
        for (auto& socket : sockets)
            m_threads.emplace_back([&socket, this] {
                Bytes frame;
                boost::system::error_code error;
                while (true) {
                    frame.resize(net::kFrameHeaderSize);
                    if (boost::asio::read(socket, boost::asio::buffer(frame), error) == 0 || error) return;
                    const std::uint32_t length = net::decodeFrameHeader(frame.data()).length;
                    frame.resize(net::kFrameHeaderSize + length);
                    boost::asio::read(socket, boost::asio::buffer(frame.data() + net::kFrameHeaderSize, length), error);
                    if (error) return;
                    ++m_received;
                }
            });
    }
    // Waits for `sent` frames; then the caller ends the sockets and calls join.
    void waitFor(long long sent) const {
        while (m_received.load() < sent) std::this_thread::yield();
    }
    void join() {
        for (auto& thread : m_threads) thread.join();
    }

private:
    std::atomic<long long> m_received{0};
    std::vector<std::thread> m_threads;
};

// Pushes built per connection (as the quote server does) to 100 connections, each read by its
// own client thread.
void BM_PushTo100Connections(benchmark::State& state) {
    RpcServerUnderTest& server = rpcServer();
    boost::asio::io_service loop;
    std::vector<tcp::socket> sockets;
    const std::size_t before = server.connectionCount();
    for (std::size_t i = 0; i < kPushConnections; ++i) sockets.push_back(connectTo(loop, server.port()));
    const std::vector<boost::shared_ptr<net::NetConnection>> connections =
        server.connectionsAfter(before, kPushConnections);
    PushReaders readers(sockets);

    long long sent = 0;
    for (auto _ : state) {
        for (const auto& connection : connections) {
            Bytes packet;
            Bytes& bytes = buildPush(packet, sent, connection);
            if (connection->send(bytes, bytes.size(), true)) ++sent;
        }
    }
    readers.waitFor(sent);
    for (const auto& connection : connections) connection->close();  // the readers see the end
    readers.join();
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_PushTo100Connections)->UseRealTime();

// The bound of the push benchmark: the same pushes, built the same way, each written with one
// blocking write to a bare loopback socket of its own, read by the same client threads.
void BM_BareWritePerPushTo100Connections(benchmark::State& state) {
    boost::asio::io_service loop;
    tcp::acceptor acceptor(loop, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    std::vector<tcp::socket> clients;
    std::vector<tcp::socket> servers;
    for (std::size_t i = 0; i < kPushConnections; ++i) {
        clients.push_back(connectTo(loop, acceptor.local_endpoint().port()));
        servers.push_back(acceptor.accept());
        servers.back().set_option(tcp::no_delay(true));
    }
    PushReaders readers(clients);

    long long sent = 0;
    for (auto _ : state) {
        for (auto& socket : servers) {
            Bytes packet;
            Bytes& bytes = buildPush(packet, sent, nullptr);
            boost::asio::write(socket, boost::asio::buffer(bytes));
            ++sent;
        }
    }
    readers.waitFor(sent);
    for (auto& socket : servers) socket.close();
    readers.join();
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_BareWritePerPushTo100Connections)->UseRealTime();


}  // namespace
