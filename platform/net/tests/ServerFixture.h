#pragma once
// A running engine with one server on its loop and what its connection events and handlers saw,
// plus raw loopback sockets for peers that break the rules.
#include "FrameBytes.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace net {
namespace test {

constexpr int kWaitMs = 20000;  // bound of every wait; reached only when something is broken

// True when the peer closes the socket: a read ends with an error before any byte comes.
bool serverCloses(boost::asio::ip::tcp::socket& socket);
// Reads one whole frame (header and payload) from a blocking socket. A slow reader passes a
// pause: it reads the payload in pieces of at most pieceBytes and waits the pause after each.
Bytes readFrame(boost::asio::ip::tcp::socket& socket, std::size_t pieceBytes = SIZE_MAX,
                std::chrono::milliseconds pause = std::chrono::milliseconds(0));

class ServerFixture : public ::testing::Test {
protected:
    // Settings of the engine; a test changes them before calling startServer().
    NetSettings settings;

    void TearDown() override;

    // Starts the engine and a server at 127.0.0.1, port 0, recording both connection events.
    void startServer(bool idleLimit = true);

    // Adds a registered function.
    void registerFunc(const std::string& name, const RPCRegisteredFunc& func);

    // Registers `name` as a function that answers nothing and keeps its latest request's
    // connection and seq, for an answer sent later from the test.
    void registerParking(const std::string& name);
    // Waits for a parked request; false after kWaitMs.
    bool waitForParked(boost::shared_ptr<NetConnection>& connection, long long& seq);

    // Waits until at least this many "onConnected" and "onError" events have run; false after kWaitMs.
    bool waitForEvents(std::size_t connectedCount, std::size_t lostCount);

    // Copies of what the events recorded, under the lock.
    std::vector<boost::shared_ptr<NetConnection>> connected();
    std::vector<std::string> lostReasons();
    // The connections of the "onError" events, in the order of lostReasons().
    std::vector<boost::shared_ptr<NetConnection>> lostConnections();

    // A blocking loopback socket connected to the server.
    boost::asio::ip::tcp::socket rawConnection();

    unsigned short port() const { return m_server->getPort(); }
    RPCEngine& engine() { return m_engine; }
    RPCServer& server() { return *m_server; }

private:
    void recordEvent(const std::function<void()>& change);

    RPCEngine m_engine;
    boost::shared_ptr<RPCServer> m_server;
    boost::asio::io_service m_socketLoop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<boost::shared_ptr<NetConnection>> m_connected;
    std::vector<std::string> m_lostReasons;
    std::vector<boost::shared_ptr<NetConnection>> m_lostConnections;
    boost::shared_ptr<NetConnection> m_parkedConnection;
    long long m_nParkedSeq = 0;
};

}  // namespace test
}  // namespace net
