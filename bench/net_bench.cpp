// Loopback benchmarks of the RPC layer. Each client is a thread with a blocking socket that sends
// one request frame and waits for the answer, so the same clients measure the RPC server (decode,
// check, dispatch, build the reply in the packet, gathered write) and a bare Boost.Asio echo that
// sends the request bytes straight back: the echo is the bound the server is measured against.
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
typedef std::vector<unsigned char> Bytes;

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

void readFrame(tcp::socket& socket, Bytes& buffer) {
    buffer.resize(net::kFrameHeaderSize);
    boost::asio::read(socket, boost::asio::buffer(buffer));
    const std::uint32_t length = net::decodeFrameHeader(buffer.data()).length;
    buffer.resize(net::kFrameHeaderSize + length);
    boost::asio::read(socket, boost::asio::buffer(buffer.data() + net::kFrameHeaderSize, length));
}

// The bound: reads a frame and writes the same bytes back, one connection at a time per strand
// of completions, on kServerThreads threads.
class EchoServer {
public:
    EchoServer() : m_work(boost::asio::make_work_guard(m_loop)), m_acceptor(m_loop, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        accept();
        for (int i = 0; i < kServerThreads; ++i) m_threads.emplace_back([this] { m_loop.run(); });
    }
    ~EchoServer() {
        m_loop.stop();
        for (auto& thread : m_threads) thread.join();
    }
    unsigned short port() const { return m_acceptor.local_endpoint().port(); }

private:
    struct Session : std::enable_shared_from_this<Session> {
        explicit Session(tcp::socket s) : socket(std::move(s)) {}
        void readHeader() {
            buffer.resize(net::kFrameHeaderSize);
            boost::asio::async_read(socket, boost::asio::buffer(buffer), [self = shared_from_this()](auto error, auto) {
                if (!error) self->readPayload();
            });
        }
        void readPayload() {
            const std::uint32_t length = net::decodeFrameHeader(buffer.data()).length;
            buffer.resize(net::kFrameHeaderSize + length);
            boost::asio::async_read(socket, boost::asio::buffer(buffer.data() + net::kFrameHeaderSize, length),
                                    [self = shared_from_this()](auto error, auto) {
                                        if (!error) self->write();
                                    });
        }
        void write() {
            boost::asio::async_write(socket, boost::asio::buffer(buffer), [self = shared_from_this()](auto error, auto) {
                if (!error) self->readHeader();
            });
        }
        tcp::socket socket;
        Bytes buffer;
    };

    void accept() {
        m_acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
            if (error) return;
            socket.set_option(tcp::no_delay(true));
            std::make_shared<Session>(std::move(socket))->readHeader();
            accept();
        });
    }

    boost::asio::io_service m_loop;
    boost::asio::executor_work_guard<boost::asio::io_service::executor_type> m_work;
    tcp::acceptor m_acceptor;
    std::vector<std::thread> m_threads;
};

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

EchoServer& echoServer() {
    static EchoServer server;
    return server;
}

RpcServerUnderTest& rpcServer() {
    static RpcServerUnderTest server;
    return server;
}

tcp::socket connectTo(boost::asio::io_service& loop, unsigned short port) {
    tcp::socket socket(loop);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    socket.set_option(tcp::no_delay(true));
    return socket;
}

void roundTrips(benchmark::State& state, unsigned short port) {
    static const Bytes request = requestFrame();
    boost::asio::io_service loop;
    tcp::socket socket = connectTo(loop, port);
    Bytes reply;
    std::vector<double> latencies;
    latencies.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        boost::asio::write(socket, boost::asio::buffer(request));
        readFrame(socket, reply);
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) { return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(p * (latencies.size() - 1))]; };
    state.counters["p50_us"] = benchmark::Counter(percentile(0.50), benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(percentile(0.99), benchmark::Counter::kAvgThreads);
    state.counters["round_trips"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EchoRoundTrip(benchmark::State& state) { roundTrips(state, echoServer().port()); }
void BM_RpcRoundTrip(benchmark::State& state) { roundTrips(state, rpcServer().port()); }
BENCHMARK(BM_EchoRoundTrip)->Threads(1)->Threads(64)->UseRealTime();
BENCHMARK(BM_RpcRoundTrip)->Threads(1)->Threads(64)->UseRealTime();

// Pushes built per connection (as the quote server does) to 100 connections, each read by its
// own client thread.
void BM_PushTo100Connections(benchmark::State& state) {
    constexpr std::size_t kConnections = 100;
    RpcServerUnderTest& server = rpcServer();
    boost::asio::io_service loop;
    std::vector<tcp::socket> sockets;
    const std::size_t before = server.connectionCount();
    for (std::size_t i = 0; i < kConnections; ++i) sockets.push_back(connectTo(loop, server.port()));
    const std::vector<boost::shared_ptr<net::NetConnection>> connections = server.connectionsAfter(before, kConnections);

    std::atomic<long long> received{0};
    std::vector<std::thread> readers;
    for (auto& socket : sockets)
        readers.emplace_back([&socket, &received] {
            Bytes frame;
            boost::system::error_code error;
            while (true) {
                frame.resize(net::kFrameHeaderSize);
                if (boost::asio::read(socket, boost::asio::buffer(frame), error) == 0 || error) return;
                const std::uint32_t length = net::decodeFrameHeader(frame.data()).length;
                frame.resize(net::kFrameHeaderSize + length);
                boost::asio::read(socket, boost::asio::buffer(frame.data() + net::kFrameHeaderSize, length), error);
                if (error) return;
                ++received;
            }
        });

    long long sent = 0;
    for (auto _ : state) {
        for (const auto& connection : connections) {
            Bytes packet;
            net::NetPackageAlloc alloc(packet);
            bson::BSONObjBuilder push(alloc);
            push.append("method", "pushQuote");
            bson::BSONObjBuilder params(push.subobjStart("params"));
            params.append("seq", sent);
            params.append("lastPrice", 10.5);
            params.append("volume", 123456789LL);
            params.append("code", "600000.SH");
            params.done();
            push.done();
            Bytes& bytes = alloc.makeRequest(0, net::FRAME_PUSH, connection, 1);
            if (connection->send(bytes, bytes.size(), true)) ++sent;
        }
    }
    while (received.load() < sent) std::this_thread::yield();
    for (const auto& connection : connections) connection->close();  // the readers see the end
    for (auto& reader : readers) reader.join();
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_PushTo100Connections)->UseRealTime();

}  // namespace
