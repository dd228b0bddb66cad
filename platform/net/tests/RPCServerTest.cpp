/*
 * Runs a server on the loopback address and checks it from the client's end. RPCClient makes
 * ordinary calls, while plain sockets send malformed frames, read slowly or not at all, and choose
 * their own seq. A request passes from its frame to a registered function or table entry, and the
 * answer goes back under the same seq; pushes use seq 0. Tests change settings before startServer,
 * and wait with waitForEvents before they look at connected() or lostReasons(), because those
 * events arrive from the server's threads.
 */
#include "ServerFixture.h"
#include "net/NetError.h"
#include "net/RPCClient.h"
#include "net/RPCResponse.h"
#include "utils/Clock.h"
#include "utils/KDError.h"
#include "utils/LogCapture.h"

#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace net {
namespace {

using test::Bytes;
using test::kWaitMs;
using test::readFrame;
using test::serverCloses;

// Adds ready-made functions to the server fixture. They are registered once startServer has run,
// and answer through sendRPCResponse on the connection that asked.
class RPCServerTest : public test::ServerFixture {
protected:
    // Registers "ping", which answers {"pong": seq}.
    void registerPing() {
        registerFunc("ping", [](const bson::BSONObj&, long long seq, const boost::shared_ptr<NetConnection>& connection,
                                const bson::BSONObj&) {
            bson::BSONObjBuilder result;
            // The seq is sent back inside the document as well as in the frame header, which makes
            // the answer differ from call to call.
            result.append("pong", seq);
            sendRPCResponse(result.obj(), bson::BSONObj(), seq, connection, FRAME_REPLY, 0);
            return bson::BSONObj();
        });
    }
    // Registers `name` as a function that answers with `result` (whose bytes, when borrowed, must
    // outlive the server).
    void registerAnswer(const std::string& name, const bson::BSONObj& result) {
        registerFunc(name, [result](const bson::BSONObj&, long long seq,
                                    const boost::shared_ptr<NetConnection>& connection, const bson::BSONObj&) {
            sendRPCResponse(result, bson::BSONObj(), seq, connection, FRAME_REPLY, 0);
            return bson::BSONObj();
        });
    }
    // Registers "largest", which answers with the result it returns: the reply {"status": 0,
    // "params": result} puts 25 bytes around it and comes within 34 bytes of the largest document.
    bson::BSONObj registerNearlyLargest() {
        // Worked out: 134348741 + 25 gives a reply document of 134348766 bytes.
        m_nearlyLargest = test::sizedDocument(134348741);
        const bson::BSONObj result = bson::BSONObj::borrow(m_nearlyLargest.data(), m_nearlyLargest.size());
        registerAnswer("largest", result);
        return result;
    }
    // Shows that a connection is still served. A call that fails throws out of here, so false
    // means a wrong answer and not a lost connection.
    static bool pingWorks(RPCClient& client) {
        const bson::BSONObj reply = client.call("ping", bson::BSONObj(), kWaitMs);
        return reply["status"].Int() == 0 && reply["params"].Obj().hasField("pong");
    }

private:
    // The registered function borrows these bytes after registerNearlyLargest has returned, so
    // they live in the fixture. Assigning to this member while the server can still answer would
    // leave the function with a dangling pointer.
    Bytes m_nearlyLargest;
};

bson::BSONObj numbers(int a, int b) {
    bson::BSONObjBuilder builder;
    builder.append("a", a);
    builder.append("b", b);
    return builder.obj();
}

TEST_F(RPCServerTest, EachConnectionReportsConnectedOnceAndLostOnceWithAText) {
    startServer();
    registerPing();
    {
        // The client lives in its own block because its destruction is what closes the connection
        // and gives the reason checked below.
        RPCClient client;
        client.connect("127.0.0.1", port());
        ASSERT_TRUE(waitForEvents(1, 0));
        EXPECT_EQ(connected()[0]->remoteAddress(), "127.0.0.1");
        // This end is the server's address and port; the peer's port is the client's own.
        EXPECT_EQ(connected()[0]->localAddress(), "127.0.0.1");
        EXPECT_EQ(connected()[0]->localPort(), port());
        EXPECT_NE(connected()[0]->remotePort(), port());
    }
    ASSERT_TRUE(waitForEvents(1, 1));
    EXPECT_EQ(lostReasons()[0], "closed by peer");
    // A second connection's whole life is seen after the first's: the first reported nothing more.
    {
        RPCClient client;
        client.connect("127.0.0.1", port());
        EXPECT_TRUE(pingWorks(client));
    }
    // A repeated event from the first connection would make one of the sizes below 3.
    ASSERT_TRUE(waitForEvents(2, 2));
    EXPECT_EQ(connected().size(), 2u);
    EXPECT_EQ(lostReasons().size(), 2u);
}

TEST_F(RPCServerTest, RequestReachesItsTableEntryWithParamsAndSeqAndTheReplyCarriesTheSeq) {
    startServer();
    RPCFuncTable table;
    // A table entry takes a number as its fourth argument, where a function given to registerFunc
    // gets the whole request document.
    table["add"] = [](const bson::BSONObj& params, long long seq, const boost::shared_ptr<NetConnection>& connection,
                      long long) {
        bson::BSONObjBuilder result;
        result.append("sum", params["a"].Int() + params["b"].Int());
        result.append("seq", seq);
        sendRPCResponse(result.obj(), bson::BSONObj(), seq, connection, FRAME_REPLY, 0);
        return bson::BSONObj();
    };
    server().getRequestProcessor()->setFuncTable(table);
    RPCClient client;
    client.connect("127.0.0.1", port());
    // A client numbers its calls from 1, so the handler sees 1 and then 2.
    for (long long expectedSeq : {1LL, 2LL}) {
        const bson::BSONObj reply = client.call("add", numbers(2, 3), kWaitMs);
        EXPECT_EQ(reply["status"].Int(), ANSWER_SUCCESS);
        EXPECT_EQ(reply["params"].Obj()["sum"].Int(), 5);
        EXPECT_EQ(reply["params"].Obj()["seq"].Long(), expectedSeq);
    }
}

TEST_F(RPCServerTest, RegisteredFunctionGetsTheWholeRequestAndComesBeforeTheTable) {
    startServer();
    RPCFuncTable table;
    // Both places hold the same name. If the table were asked first, this throw would turn the
    // answer into ANSWER_ERROR and fail the status check.
    table["same"] = [](const bson::BSONObj&, long long, const boost::shared_ptr<NetConnection>&, long long) -> bson::BSONObj {
        throw std::runtime_error("the table entry must not run");
    };
    server().getRequestProcessor()->setFuncTable(table);
    registerFunc("same", [](const bson::BSONObj& params, long long seq, const boost::shared_ptr<NetConnection>& connection,
                            const bson::BSONObj& request) {
        bson::BSONObjBuilder result;
        result.append("method", request["method"].String());
        result.append("a", params["a"].Int());
        // sendData is given the result alone and the status as an argument, and the client still
        // receives a document with "status" and "params".
        RPCServer::sendData(result.obj(), seq, connection, ANSWER_SUCCESS, 0);
        return bson::BSONObj();
    });
    RPCClient client;
    client.connect("127.0.0.1", port());
    const bson::BSONObj reply = client.call("same", numbers(7, 0), kWaitMs);
    EXPECT_EQ(reply["status"].Int(), ANSWER_SUCCESS);
    EXPECT_EQ(reply["params"].Obj()["method"].String(), "same");
    EXPECT_EQ(reply["params"].Obj()["a"].Int(), 7);
}

TEST_F(RPCServerTest, LateReplyFromAnotherThreadReachesItsOwnCall) {
    startServer();
    registerPing();
    registerParking("later");
    RPCClient client;
    client.connect("127.0.0.1", port());
    bson::BSONObj lateReply;
    // The call blocks until its reply comes, so it needs a thread of its own while the test thread
    // answers it.
    std::thread caller([&] {
        // An exception that left the thread's function would end the whole process, so a failed
        // call is caught and seen as an empty reply.
        try {
            lateReply = client.call("later", bson::BSONObj(), kWaitMs);
        } catch (const utils::KDError&) {
            // no reply: the checks below fail
        }
    });
    boost::shared_ptr<NetConnection> parkedConnection;
    long long parkedSeq = 0;
    // The result is kept and asserted only after the join. An assertion that returned from the
    // test here would destroy a running std::thread, which ends the process.
    const bool parked = waitForParked(parkedConnection, parkedSeq);
    EXPECT_TRUE(parked);
    EXPECT_TRUE(pingWorks(client));  // a later request is answered first
    bson::BSONObjBuilder result;
    result.append("late", true);
    EXPECT_TRUE(sendRPCResponse(result.obj(), bson::BSONObj(), parkedSeq, parkedConnection, FRAME_REPLY, 0));
    // lateReply is written by the other thread without a lock, so it may be read only after this
    // join.
    caller.join();
    ASSERT_TRUE(parked);
    EXPECT_TRUE(lateReply["params"].Obj()["late"].Bool());
}

TEST_F(RPCServerTest, PushArrivesUnaskedWithSeqZero) {
    startServer();
    std::mutex mutex;
    std::condition_variable pushed;
    std::vector<std::pair<long long, int>> pushes;  // seq, flag
    bson::BSONObj pushDocument;
    // Declared after the mutex, the condition and the containers that its push handler uses, so
    // that it is destroyed before them.
    RPCClient client;
    client.setPushHandler([&](const bson::BSONObj& push, long long seq, unsigned char flag) {
        std::lock_guard<std::mutex> lock(mutex);
        pushes.emplace_back(seq, flag);
        pushDocument = push;
        pushed.notify_all();
    });
    client.connect("127.0.0.1", port());
    ASSERT_TRUE(waitForEvents(1, 0));
    bson::BSONObjBuilder quote;
    quote.append("price", 10.5);
    EXPECT_TRUE(sendRPCResponse(quote.obj(), bson::BSONObj(), 0, connected()[0], FRAME_PUSH, 1));
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before waiting, so a push that came before this line is not missed.
    ASSERT_TRUE(pushed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !pushes.empty(); }));
    EXPECT_EQ(pushes[0], std::make_pair(0LL, 1));
    EXPECT_EQ(pushDocument["params"].Obj()["price"].Double(), 10.5);
}

TEST_F(RPCServerTest, FailedHandlerIsAnsweredWithAnErrorAndTheConnectionGoesOn) {
    startServer();
    registerPing();
    struct Case {
        const char* method;
        std::function<void()> raise;
        std::string error;
        int code;  // 0: no "code" field
    };
    // A thrown document, a KDError, a standard exception and a thrown int each end as an "error"
    // text in the reply's params. The KDError row also expects its id as "code".
    const std::vector<Case> cases = {
        {"refuse", [] {
             bson::BSONObjBuilder refusal;
             refusal.append("error", "not logined");
             throw refusal.obj();
         }, "not logined", 0},
        {"unrealised", [] { throw utils::KDError(300000, "function not realize"); }, "function not realize", 300000},
        {"standard", [] { throw std::runtime_error("broken"); }, "broken", 0},
        {"other", [] { throw 42; }, "unknown exception", 0},
    };
    for (const Case& c : cases) {
        // The registered function keeps its own copy. The cases are local to the test body and go
        // before the fixture that holds the server.
        const std::function<void()> raise = c.raise;
        registerFunc(c.method, [raise](const bson::BSONObj&, long long, const boost::shared_ptr<NetConnection>&,
                                       const bson::BSONObj&) -> bson::BSONObj {
            raise();
            return bson::BSONObj();
        });
    }
    RPCClient client;
    client.connect("127.0.0.1", port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        utils::ScopedLogCapture capture;
        const bson::BSONObj reply = client.call(c.method, bson::BSONObj(), kWaitMs);
        EXPECT_EQ(reply["status"].Int(), ANSWER_ERROR);
        const bson::BSONObj params = reply["params"].Obj();
        EXPECT_EQ(params["error"].String(), c.error);
        if (c.code) {
            EXPECT_EQ(params["code"].Int(), c.code);
        }
        // One line per failure, which names the method and its seq.
        EXPECT_EQ(capture.matching(std::string(c.method) + " (seq").size(), 1u);
        EXPECT_TRUE(pingWorks(client));
    }
    // A name that nobody registered is answered in the same form as a failed handler, and does not
    // cost the connection either.
    const bson::BSONObj unknown = client.call("nosuchfunction", bson::BSONObj(), kWaitMs);
    EXPECT_EQ(unknown["status"].Int(), ANSWER_ERROR);
    EXPECT_EQ(unknown["params"].Obj()["error"].String(), "unknown function nosuchfunction");
    EXPECT_TRUE(pingWorks(client));
    EXPECT_TRUE(lostReasons().empty());
}

TEST_F(RPCServerTest, RequestWithoutAMethodIsAnsweredWithAnError) {
    startServer();
    boost::asio::ip::tcp::socket socket = rawConnection();
    bson::BSONObjBuilder request;
    request.append("params", bson::BSONObj());
    // RPCClient's call takes a method name, so a request without one is written by hand. The seq
    // 33 must come back in the reply's header.
    boost::asio::write(socket, boost::asio::buffer(test::frame(FRAME_REQUEST, 33, test::bytesOf(request.obj()))));
    const Bytes reply = readFrame(socket);
    const FrameHeader header = decodeFrameHeader(reply.data());
    EXPECT_EQ(header.kind, FRAME_REPLY);
    EXPECT_EQ(header.seq, 33);
    const bson::BSONObj answer(reply.data() + kFrameHeaderSize, reply.size() - kFrameHeaderSize);
    EXPECT_EQ(answer["status"].Int(), ANSWER_ERROR);
    EXPECT_EQ(answer["params"].Obj()["error"].String(), "request without a method");
}

TEST_F(RPCServerTest, ConnectionModeIsTheFlagOfTheLatestRequest) {
    startServer();
    registerFunc("mode", [](const bson::BSONObj&, long long seq, const boost::shared_ptr<NetConnection>& connection,
                            const bson::BSONObj&) {
        bson::BSONObjBuilder result;
        result.append("mode", static_cast<int>(connection->mode()));
        sendRPCResponse(result.obj(), bson::BSONObj(), seq, connection, FRAME_REPLY, 0);
        return bson::BSONObj();
    });
    RPCClient client;
    client.connect("127.0.0.1", port());
    // The flags go down to 0, so a mode that merely collected bits or ignored a zero flag would be
    // noticed.
    for (int flag : {4, 2, 0}) {
        const bson::BSONObj reply = client.call("mode", bson::BSONObj(), kWaitMs, static_cast<unsigned char>(flag));
        EXPECT_EQ(reply["params"].Obj()["mode"].Int(), flag);
    }
}

TEST_F(RPCServerTest, EightThreadsSendingOnOneConnectionDeliverEveryPacketInPerThreadOrder) {
    constexpr int kThreads = 8;
    constexpr int kPackets = 1000;
    startServer();
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<int>> received(kThreads);
    int total = 0;
    bool intact = true;
    RPCClient client;
    client.setPushHandler([&](const bson::BSONObj& push, long long, unsigned char) {
        const bson::BSONObj params = push["params"].Obj();
        std::lock_guard<std::mutex> lock(mutex);
        const int thread = params["thread"].Int();
        // The text follows from the thread number: thread 3 sends 103 times the letter d. Bytes
        // mixed in from another sender's packet would break the length or the letter.
        intact = intact && thread >= 0 && thread < kThreads &&
                 params["text"].String() == std::string(static_cast<std::size_t>(100 + thread), 'a' + thread);
        // The number comes out of the received document, so its range is checked before it is used
        // as an index.
        if (thread >= 0 && thread < kThreads) received[static_cast<std::size_t>(thread)].push_back(params["n"].Int());
        // Damaged packets are counted too, so that the wait below ends and the intact flag reports
        // them.
        ++total;
        arrived.notify_all();
    });
    client.connect("127.0.0.1", port());
    ASSERT_TRUE(waitForEvents(1, 0));
    const boost::shared_ptr<NetConnection> connection = connected()[0];

    std::atomic<int> failedSends{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            for (int n = 0; n < kPackets; ++n) {
                bson::BSONObjBuilder params;
                params.append("thread", t);
                params.append("n", n);
                params.append("text", std::string(static_cast<std::size_t>(100 + t), 'a' + t));
                // Failures are counted and not asserted here, because an assertion would not stop
                // the other senders.
                if (!sendRPCResponse(params.obj(), bson::BSONObj(), 0, connection, FRAME_PUSH, 1)) ++failedSends;
            }
        });
    for (auto& sender : senders) sender.join();
    EXPECT_EQ(failedSends.load(), 0);

    std::unique_lock<std::mutex> lock(mutex);
    // 8 threads with 1000 packets each make 8000 arrivals.
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return total == kThreads * kPackets; }));
    EXPECT_TRUE(intact);
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int> expected(kPackets);
        // Within one sender the numbers must run 0, 1, 2 up to 999 without gap or repeat. How the
        // senders interleave is left open.
        for (int n = 0; n < kPackets; ++n) expected[static_cast<std::size_t>(n)] = n;
        EXPECT_EQ(received[static_cast<std::size_t>(t)], expected) << "thread " << t;
    }
}

TEST_F(RPCServerTest, BadFramesCloseOnlyTheirOwnConnection) {
    // A small limit lets the first case go just one byte over it: 1025 against 1024.
    settings.m_nMaxFrameBytes = 1024;
    startServer();
    registerPing();
    // This connection stays open through all the cases and is asked after each one, which shows
    // that a bad frame harms only its sender.
    RPCClient bystander;
    bystander.connect("127.0.0.1", port());
    ASSERT_TRUE(waitForEvents(1, 0));

    const Bytes document = test::requestDocument("ping", 1);
    Bytes badMagic = test::frame(FRAME_REQUEST, 1, document);
    // An exclusive-or with a value other than zero changes the byte whatever it was, so the magic
    // is sure to be wrong while the rest of the frame stays valid.
    badMagic[1] ^= 0x5A;
    Bytes truncatedDocument = test::frame(FRAME_REQUEST, 1, document);
    // BSON begins with its total length as a little-endian number, so this is the low byte of that
    // length.
    truncatedDocument[kFrameHeaderSize] += 8;  // the document claims bytes the frame does not hold
    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;
    };
    // The oversized frame is a header that claims 1025 bytes with no payload behind it, so the
    // server has to refuse it on the header alone. The two garbage rows differ in where they fail:
    // one has no valid header, the other a good header in front of bytes that are no document.
    const std::vector<Case> cases = {
        {"oversized", test::withLength(test::frame(FRAME_REQUEST, 1, {}), 1025), "frame too large"},
        {"bad magic", badMagic, "bad magic"},
        {"garbage", Bytes(200, 0x41), "bad magic"},
        {"garbage payload", test::frame(FRAME_REQUEST, 1, Bytes(40, 0xEE)), "invalid document"},
        {"truncated document", truncatedDocument, "invalid document"},
        {"reply kind from a client", test::frame(FRAME_REPLY, 1, document), "unexpected frame kind"},
    };
    std::size_t lost = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        utils::ScopedLogCapture capture;
        boost::asio::ip::tcp::socket socket = rawConnection();
        boost::asio::write(socket, boost::asio::buffer(c.bytes));
        EXPECT_TRUE(serverCloses(socket));
        // The counts are lower bounds: the first argument stays 1 although another connection is
        // opened for each case.
        ASSERT_TRUE(waitForEvents(1, ++lost));
        EXPECT_EQ(lostReasons().back(), c.reason);
        EXPECT_EQ(capture.matching("closed: " + c.reason).size(), 1u);
        EXPECT_TRUE(pingWorks(bystander));
    }
    // A frame cut short by a peer that leaves is no fault of the stream: no WARN line.
    {
        utils::ScopedLogCapture capture;
        boost::asio::ip::tcp::socket socket = rawConnection();
        const Bytes whole = test::frame(FRAME_REQUEST, 1, document);
        // The last three bytes are held back, so the server is still waiting for the payload when
        // the socket closes.
        boost::asio::write(socket, boost::asio::buffer(whole.data(), whole.size() - 3));
        socket.close();
        ASSERT_TRUE(waitForEvents(1, ++lost));
        EXPECT_EQ(lostReasons().back(), "closed by peer");
        EXPECT_TRUE(capture.matching("closed:").empty());
    }
    EXPECT_TRUE(pingWorks(bystander));
}

TEST_F(RPCServerTest, ConnectionThatSendsNothingForTheIdleTimeIsClosed) {
    // Time starts at 0 and moves only by the advance calls below, so the idle limit is tested
    // without waiting for it.
    utils::ScopedTestClock clock(0);
    settings.m_nIdleMs = 1000;
    startServer();
    registerPing();
    RPCClient quiet;
    quiet.connect("127.0.0.1", port());
    boost::asio::ip::tcp::socket active = rawConnection();
    // Both connections must be open before the clock moves. One accepted at 600 ms would have been
    // idle for only 600 ms at the second step, and would not be due.
    ASSERT_TRUE(waitForEvents(2, 0));

    clock.clock().advance(600);
    // The active peer sends a heartbeat and a request at 600 ms; the reply shows both were read.
    Bytes frames = test::frame(FRAME_HEARTBEAT, 0, {});
    test::append(frames, test::frame(FRAME_REQUEST, 5, test::requestDocument("ping", 0)));
    boost::asio::write(active, boost::asio::buffer(frames));
    EXPECT_EQ(decodeFrameHeader(readFrame(active).data()).seq, 5);

    utils::ScopedLogCapture capture;
    clock.clock().advance(600);  // quiet for 1200 ms, active for 600 ms
    ASSERT_TRUE(waitForEvents(2, 1));
    EXPECT_EQ(lostReasons()[0], "idle timeout");
    EXPECT_EQ(capture.matching("closed: idle timeout").size(), 1u);
    EXPECT_THROW(quiet.call("ping", bson::BSONObj(), kWaitMs), utils::KDError);
    // The active connection was last heard at 600 ms, within the limit at 1200 ms, so it must
    // still answer.
    boost::asio::write(active, boost::asio::buffer(test::frame(FRAME_REQUEST, 6, test::requestDocument("ping", 0))));
    EXPECT_EQ(decodeFrameHeader(readFrame(active).data()).seq, 6);
}

TEST_F(RPCServerTest, ReaderThatFallsBehindIsClosedWhenItsSendQueueOverflows) {
    settings.m_nSendQueueBytes = 64 * 1024;
    startServer();
    registerPing();
    RPCClient bystander;
    bystander.connect("127.0.0.1", port());
    boost::asio::ip::tcp::socket stalled = rawConnection();
    // A small receive buffer on a socket that is never read makes the system's buffers fill soon,
    // so that packets begin to wait in the server's queue.
    stalled.set_option(boost::asio::socket_base::receive_buffer_size(4096));
    ASSERT_TRUE(waitForEvents(2, 0));
    boost::shared_ptr<NetConnection> slow;
    // The order of connected() is not relied on. The server's end is found by its peer port, which
    // is the local port of the stalled socket.
    for (const auto& connection : connected())
        if (connection->remotePort() == stalled.local_endpoint().port()) slow = connection;
    ASSERT_TRUE(slow);

    bson::BSONObjBuilder builder;
    // Four fillers of 16384 bytes alone make 65536, the whole queue limit, so few packets can wait
    // once the socket takes no more.
    builder.append("filler", std::string(16 * 1024, 'q'));
    const bson::BSONObj big = builder.obj();
    utils::ScopedLogCapture capture;
    // The bound of 100000 keeps the loop from running for ever if no send fails. The check below
    // then tells that case from a refused send.
    int sent = 0;
    while (sent < 100000 && sendRPCResponse(big, bson::BSONObj(), 0, slow, FRAME_PUSH, 1)) ++sent;
    EXPECT_LT(sent, 100000);
    // The connection is already closed when the failing send returns, while the lost event comes
    // later and has to be waited for.
    EXPECT_FALSE(slow->isOpen());
    ASSERT_TRUE(waitForEvents(2, 1));
    EXPECT_EQ(lostReasons()[0], "send queue overflow");
    EXPECT_EQ(capture.matching("closed: send queue overflow").size(), 1u);
    EXPECT_TRUE(pingWorks(bystander));
}

// A send to an idle connection writes what the socket takes at once; the rest of a packet the
// socket takes only in part, and the packets sent after it, follow whole and in order.
TEST_F(RPCServerTest, PacketsAfterOneTheSocketTookInPartFollowWholeAndInOrder) {
    startServer();
    boost::asio::ip::tcp::socket reader = rawConnection();
    reader.set_option(boost::asio::socket_base::receive_buffer_size(64 * 1024));
    ASSERT_TRUE(waitForEvents(1, 0));
    const boost::shared_ptr<NetConnection> connection = connected()[0];

    // Small and large packets follow the big one, so that both kinds are queued behind a write in
    // progress. Nothing is read until all four are sent.
    const std::size_t fillers[] = {8 * 1024 * 1024, 10, 200000, 3};  // more than the socket buffers hold
    for (std::size_t i = 0; i < 4; ++i) {
        bson::BSONObjBuilder builder;
        // Each packet has its own letter, a to d, so bytes that land in the wrong packet are seen.
        builder.append("filler", std::string(fillers[i], static_cast<char>('a' + i)));
        ASSERT_TRUE(sendRPCResponse(builder.obj(), bson::BSONObj(), static_cast<long long>(i) + 1, connection,
                                    FRAME_PUSH, 0));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const Bytes frame = test::readFrame(reader);
        // borrow does not copy, so the frame has to stay alive as long as the document is used,
        // here to the end of the pass.
        const bson::BSONObj push = bson::BSONObj::borrow(frame.data() + kFrameHeaderSize, frame.size() - kFrameHeaderSize);
        EXPECT_EQ(decodeFrameHeader(frame.data()).seq, static_cast<long long>(i) + 1);
        const std::string filler = push["params"].Obj()["filler"].String();
        EXPECT_EQ(filler, std::string(fillers[i], static_cast<char>('a' + i))) << i;
    }
    EXPECT_TRUE(connection->isOpen());
}

// The largest document and its header come to more than the default send-queue limit: a
// connection with nothing queued sends it all the same.
TEST_F(RPCServerTest, LargestReplyReachesTheClient) {
    startServer();
    // The reply {"status": 0, "params": result} puts 25 bytes around result.
    const Bytes resultBytes = test::sizedDocument(static_cast<std::size_t>(bson::kMaxObjectSize) - 25);
    const bson::BSONObj result = bson::BSONObj::borrow(resultBytes.data(), resultBytes.size());
    registerAnswer("largest", result);
    NetSettings clientSettings;
    // The limit equals the length of the reply's document exactly, and a length equal to the limit
    // must pass.
    clientSettings.m_nMaxFrameBytes = bson::kMaxObjectSize;
    RPCClient client(clientSettings);
    client.connect("127.0.0.1", port());
    const bson::BSONObj reply = client.call("largest", bson::BSONObj(), kWaitMs);
    EXPECT_EQ(reply.objsize(), bson::kMaxObjectSize);
    EXPECT_TRUE(reply["params"].Obj() == result);  // not EXPECT_EQ: a failure would print the document
    EXPECT_TRUE(lostReasons().empty());
}

// A client that asks for an answer and, before reading it, for the largest: both come, in order.
// The first answer is more than the socket takes at once, so its rest is still being written when
// the largest is sent: the largest is queued behind it, over the limit.
TEST_F(RPCServerTest, ALargestReplyBehindAnotherOneStillBeingWrittenReachesTheClient) {
    settings.m_nThreads = 1;  // the first answer's write cannot complete while "largest" runs
    startServer();
    bson::BSONObjBuilder fillerBuilder;
    // 32 << 20 is 33554432, so this answer is 32 MiB of filler.
    fillerBuilder.append("filler", std::string(32 << 20, 'f'));
    const bson::BSONObj filler = fillerBuilder.obj();
    registerAnswer("filler", filler);
    const bson::BSONObj result = registerNearlyLargest();
    boost::asio::ip::tcp::socket client = rawConnection();
    Bytes requests = test::frame(FRAME_REQUEST, 1, test::requestDocument("filler", 0));
    test::append(requests, test::frame(FRAME_REQUEST, 2, test::requestDocument("largest", 0)));
    // Both requests leave in one write before any answer is read, so the second can be handled
    // while the first answer is still going out.
    boost::asio::write(client, boost::asio::buffer(requests));
    EXPECT_EQ(decodeFrameHeader(readFrame(client).data()).seq, 1);
    const Bytes largest = readFrame(client);
    EXPECT_EQ(decodeFrameHeader(largest.data()).seq, 2);
    // The size adds up from the header, the result and the 25 bytes that the reply puts around it.
    EXPECT_EQ(largest.size(), kFrameHeaderSize + static_cast<std::size_t>(result.objsize()) + 25);
    EXPECT_TRUE(lostReasons().empty());
}

// Bytes going out count as activity: a client that sends nothing after its request while it reads
// the longest reply, slowly, for clearly longer in all than the idle time, gets all of it.
TEST_F(RPCServerTest, AClientStillReadingALongReplyIsNotIdle) {
    // The pauses alone take 129 * 40 = 5160 ms against this limit of 3000. A limit that counted
    // only received bytes would close the connection halfway through the reply.
    settings.m_nIdleMs = 3000;
    startServer();
    const bson::BSONObj result = registerNearlyLargest();
    boost::asio::ip::tcp::socket client = rawConnection();
    boost::asio::write(client, boost::asio::buffer(test::frame(FRAME_REQUEST, 1, test::requestDocument("largest", 0))));
    // 129 pieces of 1 MiB with 40 ms after each: more than 5 s.
    const Bytes reply = readFrame(client, std::size_t(1) << 20, std::chrono::milliseconds(40));
    ASSERT_EQ(reply.size(), kFrameHeaderSize + static_cast<std::size_t>(result.objsize()) + 25);
    // The document is looked at in place, which saves a second copy of more than 128 MiB.
    const bson::BSONObj answer = bson::BSONObj::borrow(reply.data() + kFrameHeaderSize, reply.size() - kFrameHeaderSize);
    EXPECT_TRUE(answer["params"].Obj() == result);  // not EXPECT_EQ: a failure would print the document
    EXPECT_TRUE(lostReasons().empty());
}

// Neither a client that never sends nor reads, nor one that asked for the longest reply and reads
// none of it, whose write therefore stalls, outlives the idle time.
TEST_F(RPCServerTest, ClientsThatTakeNothingAreClosedAfterTheIdleTimeEvenWithAReplyPending) {
    settings.m_nIdleMs = 3000;
    startServer();
    registerNearlyLargest();
    boost::asio::ip::tcp::socket silent = rawConnection();
    boost::asio::ip::tcp::socket stalled = rawConnection();
    // With so small a buffer and no reads, the reply can fill only the system's buffers, and then
    // no more bytes go out to count as activity.
    stalled.set_option(boost::asio::socket_base::receive_buffer_size(4096));
    utils::ScopedLogCapture capture;
    boost::asio::write(stalled, boost::asio::buffer(test::frame(FRAME_REQUEST, 1, test::requestDocument("largest", 0))));
    ASSERT_TRUE(waitForEvents(2, 2));
    // Both connections must give the same reason, so it does not matter which of them is closed
    // first.
    EXPECT_EQ(lostReasons(), std::vector<std::string>(2, "idle timeout"));
    EXPECT_EQ(capture.matching("closed: idle timeout").size(), 2u);
}

// The "socket:[inode]" targets of this process's descriptors.
std::set<std::string> socketsOf(const std::string& fdFolder) {
    std::set<std::string> sockets;
    for (const auto& entry : std::filesystem::directory_iterator(fdFolder)) {
        // The error_code form does not throw. A descriptor may be gone by the time its link is
        // read, and such an entry is skipped.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("socket:", 0) == 0) sockets.insert(target);
    }
    return sockets;
}

// A process started while the server listens and a client is connected inherits none of the
// listener's, the accepted connection's or the client's sockets.
TEST_F(RPCServerTest, AStartedProcessInheritsNoSocketOfTheLayer) {
    startServer();
    RPCClient client;
    client.connect("127.0.0.1", port());
    ASSERT_TRUE(waitForEvents(1, 0));
    const std::set<std::string> ours = socketsOf("/proc/self/fd");
    // At least the listener, the accepted end and the client's end must be found. With an empty
    // set the loop at the end would check nothing.
    ASSERT_GE(ours.size(), 3u);

    // In the child, /proc/self means the child itself, so the listing shows what survived the
    // start of a new program. An inherited socket would appear with the same inode text as in this
    // process.
    FILE* child = popen("ls -l /proc/self/fd", "r");
    ASSERT_NE(child, nullptr);
    std::string listing;
    char buffer[4096];
    // The output is read until fread gives 0, and only then is the child closed and its exit
    // status taken.
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, child)) > 0;) listing.append(buffer, got);
    ASSERT_EQ(pclose(child), 0) << listing;
    ASSERT_NE(listing.find("/proc"), std::string::npos) << "the child listed its descriptors: " << listing;
    for (const std::string& socket : ours) EXPECT_EQ(listing.find(socket), std::string::npos) << socket << "\n" << listing;
}

TEST_F(RPCServerTest, ThousandConcurrentConnectionsAreServed) {
    constexpr std::size_t kConnections = 1000;
    // Both ends of every connection live in this process; the soft limit may be raised to the hard one.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // Two descriptors for each of 1000 connections and 256 for everything else make 2256.
    const rlim_t needed = 2 * kConnections + 256;
    // The soft limit is raised only when the hard limit allows it. Otherwise the test is skipped
    // below, since the machine and not the server would be at fault.
    if (files.rlim_cur < needed && files.rlim_max >= needed) {
        files.rlim_cur = needed;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    if (files.rlim_cur < needed) GTEST_SKIP() << "the open-file limit is below " << needed;

    startServer();
    registerPing();
    std::vector<boost::asio::ip::tcp::socket> sockets;
    sockets.reserve(kConnections);
    for (std::size_t i = 0; i < kConnections; ++i) sockets.push_back(rawConnection());
    // All requests are written before the first reply is read, so the thousand connections have
    // work pending together. The index serves as seq, which ties each reply to its own socket.
    for (std::size_t i = 0; i < kConnections; ++i)
        boost::asio::write(sockets[i], boost::asio::buffer(test::frame(FRAME_REQUEST, static_cast<std::int64_t>(i),
                                                                       test::requestDocument("ping", 0))));
    for (std::size_t i = 0; i < kConnections; ++i)
        EXPECT_EQ(decodeFrameHeader(readFrame(sockets[i]).data()).seq, static_cast<std::int64_t>(i));
    EXPECT_TRUE(waitForEvents(kConnections, 0));
    // Destroying the sockets closes the clients' ends, and the server must then report a loss for
    // all thousand.
    sockets.clear();
    EXPECT_TRUE(waitForEvents(kConnections, kConnections));
}

TEST_F(RPCServerTest, StoppingTheServerClosesEveryConnection) {
    startServer();
    RPCClient first;
    RPCClient second;
    first.connect("127.0.0.1", port());
    second.connect("127.0.0.1", port());
    ASSERT_TRUE(waitForEvents(2, 0));
    // stop() is called from the test's thread, so the two losses are waited for before the reasons
    // are read.
    server().stop();
    ASSERT_TRUE(waitForEvents(2, 2));
    EXPECT_EQ(lostReasons(), std::vector<std::string>(2, "server stopped"));
    EXPECT_THROW(first.call("ping", bson::BSONObj(), kWaitMs), utils::KDError);
    RPCClient late;
    // A new client is refused as well, so stopping ends the listening and not just the open
    // connections.
    EXPECT_THROW(late.connect("127.0.0.1", port()), utils::KDError);
}

}  // namespace
}  // namespace net
