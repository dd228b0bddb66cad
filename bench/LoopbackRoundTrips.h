#pragma once
// Loopback round trips shared by the RPC benchmarks. Each client is a thread with a blocking
// socket that sends one request frame and waits for its reply (pushes in between are skipped), so
// the same clients measure an RPC server and a bare Boost.Asio echo that sends the request bytes
// straight back: the echo is the bound a server is measured against.
#include <benchmark/benchmark.h>
#include <boost/asio.hpp>

#include <thread>
#include <vector>

namespace kdbench {

typedef std::vector<unsigned char> Bytes;

// Reads one whole frame (header and payload) into buffer.
void readFrame(boost::asio::ip::tcp::socket& socket, Bytes& buffer);

// A blocking connection to 127.0.0.1:port without Nagle's delay.
boost::asio::ip::tcp::socket connectTo(boost::asio::io_service& loop, unsigned short port);

// The bound: reads a frame and writes the same bytes back, on `threads` threads.
class EchoServer {
public:
    explicit EchoServer(int threads);
    ~EchoServer();
    unsigned short port() const { return m_acceptor.local_endpoint().port(); }

private:
    void accept();

    boost::asio::io_service m_loop;
    boost::asio::executor_work_guard<boost::asio::io_service::executor_type> m_work;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::vector<std::thread> m_threads;
};

// The process's echo server (made on first use).
EchoServer& echoServer();

// The benchmark loop of one client thread on a connection of its own: `opening` (when not empty)
// sent and answered once before timing, then `request` sent and its reply read per iteration;
// reports p50_us and p99_us (averaged over the threads) and round_trips per second.
void roundTrips(benchmark::State& state, unsigned short port, const Bytes& request, const Bytes& opening = Bytes());

}  // namespace kdbench
