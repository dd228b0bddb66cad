/*
 * Runs a server on an engine and turns what its handlers see into state that a test can wait for.
 * Handlers record through recordEvent(), which changes the members under one mutex and wakes the
 * waiting test; the wait functions and getters take the same mutex. startServer() has to come
 * first, since registering functions and connecting sockets use the server it creates.
 */
#include "ServerFixture.h"

#include <boost/asio/read.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

namespace net {
namespace test {

// The handlers capture this fixture, so the engine is stopped while the members they write to
// still exist.
void ServerFixture::TearDown() {
    m_engine.stop();
    m_server.reset();
}

void ServerFixture::startServer(bool idleLimit) {
    m_engine.init(settings);
    m_server = m_engine.createRPCServer("", "test");
    // Both event handlers are registered before start(), so the first connection is recorded too.
    registerFunc("onConnected", [this](const bson::BSONObj&, long long, const boost::shared_ptr<NetConnection>& connection,
                                       const bson::BSONObj&) {
        recordEvent([&] { m_connected.push_back(connection); });
        return bson::BSONObj();
    });
    registerFunc("onError", [this](const bson::BSONObj& event, long long,
                                   const boost::shared_ptr<NetConnection>& connection, const bson::BSONObj&) {
        const bson::BSONElement error = event["error"];
        // Reason and connection are added in one locked step, and a missing or non-string error
        // still adds a placeholder, so both lists keep matching indexes.
        recordEvent([&] {
            m_lostReasons.push_back(error.type() == bson::String ? error.String() : "<no error text>");
            m_lostConnections.push_back(connection);
        });
        return bson::BSONObj();
    });
    ASSERT_TRUE(m_server->start(idleLimit));
}

void ServerFixture::registerFunc(const std::string& name, const RPCRegisteredFunc& func) {
    m_server->getRequestProcessor()->registerFunc(name, func);
}

void ServerFixture::registerParking(const std::string& name) {
    registerFunc(name, [this](const bson::BSONObj&, long long seq, const boost::shared_ptr<NetConnection>& connection,
                              const bson::BSONObj&) {
        recordEvent([&] {
            m_parkedConnection = connection;
            m_nParkedSeq = seq;
        });
        return bson::BSONObj();
    });
}

bool ServerFixture::waitForParked(boost::shared_ptr<NetConnection>& connection, long long& seq) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before waiting, so a request parked earlier is returned at once. The
    // parked request is not cleared: a second call returns it again, or a newer one.
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_parkedConnection != nullptr; }))
        return false;
    connection = m_parkedConnection;
    seq = m_nParkedSeq;
    return true;
}

// The change runs with the mutex held, so it must not call a getter or wait function of this
// fixture; the mutex is not recursive.
void ServerFixture::recordEvent(const std::function<void()>& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    change();
    m_changed.notify_all();
}

// Counts are totals since the fixture was created, not since the last call.
bool ServerFixture::waitForEvents(std::size_t connectedCount, std::size_t lostCount) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] {
        return m_connected.size() >= connectedCount && m_lostReasons.size() >= lostCount;
    });
}

std::vector<boost::shared_ptr<NetConnection>> ServerFixture::connected() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

std::vector<std::string> ServerFixture::lostReasons() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lostReasons;
}

std::vector<boost::shared_ptr<NetConnection>> ServerFixture::lostConnections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lostConnections;
}

// The socket uses m_socketLoop, which is not run here, so it serves blocking calls only and must
// not outlive the fixture.
boost::asio::ip::tcp::socket ServerFixture::rawConnection() {
    boost::asio::ip::tcp::socket socket(m_socketLoop);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port()});
    return socket;
}

bool serverCloses(boost::asio::ip::tcp::socket& socket) {
    unsigned char byte = 0;
    boost::system::error_code error;
    boost::asio::read(socket, boost::asio::buffer(&byte, 1), error);
    return static_cast<bool>(error);
}

Bytes readFrame(boost::asio::ip::tcp::socket& socket, std::size_t pieceBytes, std::chrono::milliseconds pause) {
    Bytes frame(kFrameHeaderSize);
    boost::asio::read(socket, boost::asio::buffer(frame));
    const std::uint32_t length = decodeFrameHeader(frame.data()).length;
    frame.resize(kFrameHeaderSize + length);
    // A payload of 10 bytes with pieceBytes 4 is read as 4, 4 and 2; an empty payload skips the
    // loop. pieceBytes must be above zero, or the position would not advance.
    for (std::size_t at = kFrameHeaderSize; at < frame.size();) {
        const std::size_t piece = std::min(pieceBytes, frame.size() - at);
        boost::asio::read(socket, boost::asio::buffer(frame.data() + at, piece));
        at += piece;
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return frame;
}

}  // namespace test
}  // namespace net
