/*
 * Clients here block on a socket of their own, while the echo side runs as a chain of asynchronous
 * steps on a few shared threads: accept, read a header, read its payload, write both back, then
 * wait for the next header. Both sides rely on the header's length field to know how many payload
 * bytes follow. A benchmark thread connects, may exchange one opening frame untimed, then times
 * request and reply pairs and sorts the times for the percentiles.
 */
#include "LoopbackRoundTrips.h"

#include "net/WireFormat.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace kdbench {

using boost::asio::ip::tcp;

namespace {

constexpr int kEchoThreads = 4;

// Lives only through the shared_ptr each pending handler captures: an error starts no further
// operation, so the last reference goes and the socket closes. One operation is pending at a time,
// so the buffer needs no lock even though several threads run the loop.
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
        // Growing keeps the header bytes in front, so write() can send the whole frame from one
        // buffer. The resize may move the storage, hence the payload address is taken after it.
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

}  // namespace

void readFrame(tcp::socket& socket, Bytes& buffer) {
    buffer.resize(net::kFrameHeaderSize);
    boost::asio::read(socket, boost::asio::buffer(buffer));
    const std::uint32_t length = net::decodeFrameHeader(buffer.data()).length;
    buffer.resize(net::kFrameHeaderSize + length);
    boost::asio::read(socket, boost::asio::buffer(buffer.data() + net::kFrameHeaderSize, length));
}

tcp::socket connectTo(boost::asio::io_service& loop, unsigned short port) {
    tcp::socket socket(loop);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    socket.set_option(tcp::no_delay(true));
    return socket;
}

EchoServer::EchoServer(int threads)
    : m_work(boost::asio::make_work_guard(m_loop)), m_acceptor(m_loop, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    accept();
    for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { m_loop.run(); });
}

EchoServer::~EchoServer() {
    // The work guard keeps run() from returning by itself, so the loop is stopped before the
    // joins, and the threads end before the members they use are destroyed.
    m_loop.stop();
    for (auto& thread : m_threads) thread.join();
}

void EchoServer::accept() {
    m_acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        if (error) return;
        socket.set_option(tcp::no_delay(true));
        std::make_shared<Session>(std::move(socket))->readHeader();
        accept();
    });
}

EchoServer& echoServer() {
    // Initialisation of a local static is thread-safe, so client threads arriving together share
    // one server.
    static EchoServer server(kEchoThreads);
    return server;
}

namespace {

// Sends the request and reads frames until one that is not a push: its reply.
void roundTrip(tcp::socket& socket, const Bytes& request, Bytes& reply) {
    boost::asio::write(socket, boost::asio::buffer(request));
    do readFrame(socket, reply);
    while (net::decodeFrameHeader(reply.data()).kind == net::FRAME_PUSH);
}

}  // namespace

void roundTrips(benchmark::State& state, unsigned short port, const Bytes& request, const Bytes& opening) {
    boost::asio::io_service loop;
    tcp::socket socket = connectTo(loop, port);
    Bytes reply;
    if (!opening.empty()) roundTrip(socket, opening, reply);
    std::vector<double> latencies;
    latencies.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        roundTrip(socket, request, reply);
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(latencies.begin(), latencies.end());
    // The index is rounded down: of 1000 sorted samples, p50 takes index 499 and p99 index 989. No
    // samples give 0.
    const auto percentile = [&](double p) { return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(p * (latencies.size() - 1))]; };
    state.counters["p50_us"] = benchmark::Counter(percentile(0.50), benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(percentile(0.99), benchmark::Counter::kAvgThreads);
    state.counters["round_trips"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace kdbench
