/*
 * Checks the client side of the RPC layer against a live server on the loopback address. A call
 * sends a request and blocks until the reply with its seq arrives, its time runs out or the
 * connection ends; pushes go to a handler set before connect. Failures come back as KDError ids,
 * which errorOf turns into plain numbers to compare. The heartbeat test uses a bare acceptor as
 * the peer, so that it sees the client's own frames.
 */
#include "ServerFixture.h"
#include "net/NetError.h"
#include "net/RPCClient.h"
#include "net/RPCResponse.h"
#include "utils/KDError.h"
#include "utils/LogCapture.h"

#include <boost/asio/read.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace net {
namespace {

using test::kWaitMs;

// Gives the id of the KDError that the action throws, or 0 when it returns normally. Other
// exception types pass through and fail the test.
int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const utils::KDError& error) {
        return error.errorID();
    }
    return 0;
}

// Starts the server before each test and registers "echo", which sends the request's params back
// under the request's seq, so a caller can recognise its own reply.
class RPCClientTest : public test::ServerFixture {
protected:
    void SetUp() override {
        startServer();
        registerFunc("echo", [](const bson::BSONObj& params, long long seq,
                                const boost::shared_ptr<NetConnection>& connection, const bson::BSONObj&) {
            sendRPCResponse(params, bson::BSONObj(), seq, connection, FRAME_REPLY, 0);
            return bson::BSONObj();
        });
    }
};

TEST_F(RPCClientTest, CallsFromSeveralThreadsEachGetTheirOwnReply) {
    RPCClient client;
    client.connect("127.0.0.1", port());
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                bson::BSONObjBuilder params;
                // Ids do not overlap between threads: thread 2 uses 2000 to 2199. A reply handed
                // to the wrong caller therefore shows up as a wrong id.
                params.append("id", t * 1000 + i);
                const bson::BSONObj reply = client.call("echo", params.obj(), kWaitMs);
                if (reply["params"].Obj()["id"].Int() != t * 1000 + i) ++wrong;
            }
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The caller sees the flag the server put on its reply (the echo answers with the request's).
TEST_F(RPCClientTest, CallGivesTheReplysFlag) {
    registerFunc("flagEcho", [](const bson::BSONObj&, long long seq, const boost::shared_ptr<NetConnection>& connection,
                                const bson::BSONObj&) {
        // mode() holds the flag of the connection's latest request. The calls run one after
        // another, so that is the flag of the request being answered.
        sendRPCResponse(bson::BSONObj(), bson::BSONObj(), seq, connection, FRAME_REPLY, connection->mode());
        return bson::BSONObj();
    });
    RPCClient client;
    client.connect("127.0.0.1", port());
    for (unsigned char flag : {7, 0, 4}) {
        // 99 is none of the flags sent, so a call that left the variable untouched would fail the
        // check.
        unsigned char replyFlag = 99;
        client.call("flagEcho", bson::BSONObj(), kWaitMs, flag, &replyFlag);
        EXPECT_EQ(replyFlag, flag);
    }
}

TEST_F(RPCClientTest, CallWithoutAReplyTimesOutAndALateReplyIsDropped) {
    registerParking("silent");
    RPCClient client;
    client.connect("127.0.0.1", port());
    EXPECT_EQ(errorOf([&] { client.call("silent", bson::BSONObj(), 50); }), NET_TIMEOUT);
    boost::shared_ptr<NetConnection> connection;
    long long seq = 0;
    ASSERT_TRUE(waitForParked(connection, seq));
    // The connection is still open after the timeout, so the send succeeds although no call waits
    // for this seq any more.
    EXPECT_TRUE(sendRPCResponse(bson::BSONObj(), bson::BSONObj(), seq, connection, FRAME_REPLY, 0));
    bson::BSONObjBuilder params;
    params.append("after", 1);
    // The reply must hold this call's own params, which shows that the late reply was not taken
    // for it.
    EXPECT_EQ(client.call("echo", params.obj(), kWaitMs)["params"].Obj()["after"].Int(), 1);
}

TEST_F(RPCClientTest, ConnectionClosedDuringACallEndsTheCall) {
    registerFunc("hangup", [](const bson::BSONObj&, long long, const boost::shared_ptr<NetConnection>& connection,
                              const bson::BSONObj&) {
        connection->close();
        return bson::BSONObj();
    });
    RPCClient client;
    client.connect("127.0.0.1", port());
    // The error is NET_NOT_CONNECTED and not NET_TIMEOUT: the close itself ends the waiting call,
    // without waiting for kWaitMs to pass.
    EXPECT_EQ(errorOf([&] { client.call("hangup", bson::BSONObj(), kWaitMs); }), NET_NOT_CONNECTED);
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(errorOf([&] { client.call("echo", bson::BSONObj(), kWaitMs); }), NET_NOT_CONNECTED);
}

TEST_F(RPCClientTest, ConnectFailuresAreErrors) {
    unsigned short closedPort = 0;
    {
        boost::asio::io_service loop;
        // Port 0 lets the system pick a free port. The acceptor closes at the end of this block,
        // so nothing listens there when the client tries it.
        boost::asio::ip::tcp::acceptor probe(loop, {boost::asio::ip::make_address("127.0.0.1"), 0});
        closedPort = probe.local_endpoint().port();
    }
    RPCClient refused;
    EXPECT_EQ(errorOf([&] { refused.connect("127.0.0.1", closedPort); }), NET_CONNECT_FAILED);
    RPCClient badAddress;
    EXPECT_EQ(errorOf([&] { badAddress.connect("not an address", port()); }), NET_BAD_ADDRESS);
    RPCClient twice;
    twice.connect("127.0.0.1", port());
    // A second connect on a connected client gives the same id as a refused connection.
    EXPECT_EQ(errorOf([&] { twice.connect("127.0.0.1", port()); }), NET_CONNECT_FAILED);
    RPCClient never;
    EXPECT_EQ(errorOf([&] { never.call("echo", bson::BSONObj(), kWaitMs); }), NET_NOT_CONNECTED);
}

TEST_F(RPCClientTest, PushHandlerThatThrowsIsLoggedAndTheClientGoesOn) {
    std::mutex mutex;
    std::condition_variable pushed;
    std::vector<int> prices;
    RPCClient client;
    // Set before connect, so that a push cannot arrive while there is no handler.
    client.setPushHandler([&](const bson::BSONObj& push, long long, unsigned char) {
        const int price = push["params"].Obj()["price"].Int();  // a push without a price throws
        std::lock_guard<std::mutex> lock(mutex);
        prices.push_back(price);
        pushed.notify_all();
    });
    utils::ScopedLogCapture capture;
    client.connect("127.0.0.1", port());
    ASSERT_TRUE(waitForEvents(1, 0));
    // Both pushes travel over one connection in order. When the price 10 has arrived, this one has
    // already failed in the handler, so its log line can be counted.
    EXPECT_TRUE(sendRPCResponse(bson::BSONObj(), bson::BSONObj(), 0, connected()[0], FRAME_PUSH, 1));
    bson::BSONObjBuilder quote;
    quote.append("price", 10);
    EXPECT_TRUE(sendRPCResponse(quote.obj(), bson::BSONObj(), 0, connected()[0], FRAME_PUSH, 1));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(pushed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !prices.empty(); }));
        EXPECT_EQ(prices, std::vector<int>{10});
    }
    EXPECT_EQ(capture.matching("push handler failed").size(), 1u);
    EXPECT_TRUE(client.isConnected());
    bson::BSONObjBuilder params;
    params.append("after", 1);
    EXPECT_EQ(client.call("echo", params.obj(), kWaitMs)["params"].Obj()["after"].Int(), 1);
}

TEST(RPCClientHeartbeatTest, ClientWithAnIdleLimitSendsHeartbeats) {
    boost::asio::io_service loop;
    boost::asio::ip::tcp::acceptor acceptor(loop, {boost::asio::ip::make_address("127.0.0.1"), 0});
    NetSettings settings;
    settings.m_nIdleMs = 30;
    RPCClient client(settings);
    // The connect completes before accept is called, because the system queues connections for a
    // listening socket. One thread can therefore play both ends.
    client.connect("127.0.0.1", acceptor.local_endpoint().port());
    boost::asio::ip::tcp::socket peer = acceptor.accept();
    // No call is made on the client, so the first frame to arrive is one it sent by itself after
    // the 30 ms limit was set.
    const test::Bytes frame = test::readFrame(peer);
    const FrameHeader header = decodeFrameHeader(frame.data());
    EXPECT_EQ(header.kind, FRAME_HEARTBEAT);
    EXPECT_EQ(header.length, 0u);
}

}  // namespace
}  // namespace net
