/*
 * Checks the engine that owns the worker threads and the loop shared by servers and strands. init
 * fixes the settings and starts the workers, jobs are then posted to the loop or to a named
 * strand, stop closes the servers and ends the workers, and join waits for that end. Jobs report
 * back through promises or locked containers, because they run on other threads than the test. The
 * last tests stop an engine with idle connections and one under load.
 */
#include "ServerFixture.h"
#include "net/NetError.h"
#include "net/RPCClient.h"
#include "net/RPCEngine.h"
#include "net/RPCResponse.h"
#include "net/RPCServer.h"
#include "utils/Configuration.h"
#include "utils/KDError.h"
#include "utils/LogCapture.h"
#include "utils/ThreadName.h"

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace net {
namespace {

using test::kWaitMs;

NetSettings withThreads(int threads) {
    NetSettings settings;
    settings.m_nThreads = threads;
    return settings;
}

using RPCEngineStopTest = test::ServerFixture;

// Runs `job` on the engine's loop and waits for it.
template <class Job>
void runOnLoop(boost::asio::io_service& loop, Job job) {
    std::promise<void> done;
    boost::asio::post(loop, [&] {
        job();
        done.set_value();
    });
    // The assertion ends this helper but not the test that called it, so callers still check their
    // own result.
    ASSERT_EQ(done.get_future().wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
}

TEST(RPCEngineTest, SameNameGivesTheSameStrandOnTheEngineThreads) {
    RPCEngine engine;
    engine.init(withThreads(2));
    const auto tasks = engine.getStrand("tasks");
    // The two results are compared as pointers: asking for the name again must give the existing
    // strand and not an equal new one.
    EXPECT_EQ(engine.getStrand("tasks"), tasks);
    EXPECT_NE(engine.getStrand("trade_gate"), tasks);
    EXPECT_EQ(&tasks->context(), &engine.getIoService());
    std::promise<std::string> ranOn;
    boost::asio::post(*tasks, [&] { ranOn.set_value(utils::getThreadName()); });
    auto name = ranOn.get_future();
    // Waiting with a limit before get() makes a missing worker fail the test instead of hanging
    // it.
    ASSERT_EQ(name.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    // rfind with position 0 looks for the prefix at the start only, so this is a "starts with"
    // test.
    EXPECT_EQ(name.get().rfind("rpc_engine_", 0), 0u);
}

TEST(RPCEngineTest, InitReadsTheNetSectionOnce) {
    RPCEngine engine;
    engine.init(boost::make_shared<utils::Configuration>("[net]\nthreads=3\nidle_seconds=7\n", false));
    // The second init has no effect: the thread count stays 3 and does not become 5.
    engine.init(withThreads(5));
    EXPECT_EQ(engine.settings().m_nThreads, 3);
    EXPECT_EQ(engine.settings().m_nIdleMs, 7000);
}

TEST(RPCEngineTest, HandlerThatThrowsDoesNotEndItsWorker) {
    RPCEngine engine;
    // With a single worker, a job that ended its thread would leave nobody to run the later ones.
    engine.init(withThreads(1));
    utils::ScopedLogCapture capture;
    // The three jobs cover a standard exception, a KDError, which is logged as its id and text,
    // and a thrown value that is no exception object.
    boost::asio::post(engine.getIoService(), [] { throw std::runtime_error("job failed"); });
    boost::asio::post(engine.getIoService(), [] { throw utils::KDError(5, "refused"); });
    boost::asio::post(engine.getIoService(), [] { throw 7; });
    bool ran = false;
    // The one worker takes jobs in the order they were posted, so when this one has run the three
    // failures before it are already logged.
    runOnLoop(engine.getIoService(), [&] { ran = true; });  // the one worker is still there
    EXPECT_TRUE(ran);
    EXPECT_EQ(capture.matching("job failed").size(), 1u);
    EXPECT_EQ(capture.matching("5 refused").size(), 1u);
    EXPECT_EQ(capture.matching("unknown exception").size(), 1u);
}

TEST(RPCEngineTest, StopEndsJoinAndEveryWorker) {
    RPCEngine engine;
    engine.init(withThreads(4));
    std::set<std::thread::id> workers;
    std::mutex mutex;
    for (int i = 0; i < 64; ++i)
        boost::asio::post(engine.getIoService(), [&] {
            std::lock_guard<std::mutex> lock(mutex);
            workers.insert(std::this_thread::get_id());
        });
    // join blocks while workers run, so it gets a thread of its own. The 50 ms wait below must
    // time out, which shows that it did not return early.
    auto joined = std::async(std::launch::async, [&] { engine.join(); });
    EXPECT_EQ(joined.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    engine.stop();
    ASSERT_EQ(joined.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    engine.stop();  // idempotent
    engine.join();  // returns at once now
}

TEST(RPCEngineTest, JoinWithoutWorkersReturnsAtOnce) {
    // init is never called here, so there is no worker to wait for.
    RPCEngine engine;
    engine.join();
}

TEST(RPCEngineTest, ModuleServerTakesItsPortFromTheTag) {
    RPCEngine engine;
    engine.init(withThreads(2));
    // An empty tag leaves the choice of port to the system, and getPort gives the real number
    // afterwards.
    const boost::shared_ptr<RPCServer> first = engine.createRPCServer("", "module");
    EXPECT_NE(first->getPort(), 0);
    EXPECT_EQ(first->m_pEngine, &engine);
    EXPECT_EQ(&first->getIoService(), &engine.getIoService());

    // The first server's port is taken: the second one listens on another port, with a WARN line.
    utils::ScopedLogCapture capture;
    const boost::shared_ptr<RPCServer> second = engine.createRPCServer(std::to_string(first->getPort()), "module2");
    EXPECT_NE(second->getPort(), first->getPort());
    EXPECT_EQ(capture.matching("it listens on port " + std::to_string(second->getPort())).size(), 1u);

    // The tags are no number, a number above 65535, a number with a trailing letter, and a
    // negative one. None of them may be read in part or wrapped into a valid port.
    for (const char* tag : {"abc", "70000", "12x", "-1"}) {
        SCOPED_TRACE(tag);
        try {
            engine.createRPCServer(tag, "bad");
            ADD_FAILURE() << "no error";
        } catch (const utils::KDError& error) {
            EXPECT_EQ(error.errorID(), NET_BAD_ADDRESS);
        }
    }
}

TEST(RPCEngineTest, ServerReportsTheBoundPortThroughItsArgument) {
    boost::asio::io_service loop;
    unsigned short port = 0;
    // The port argument goes both ways: 0 asks for a free port, and the constructor stores the
    // bound one in the same variable.
    RPCServer server(loop, "direct", "127.0.0.1", port, true, RPCFuncTable());
    EXPECT_NE(port, 0);
    EXPECT_EQ(port, server.getPort());
    unsigned short ignored = 0;
    try {
        RPCServer bad(loop, "bad", "localhost:1", ignored, true, RPCFuncTable());
        ADD_FAILURE() << "no error";
    } catch (const utils::KDError& error) {
        EXPECT_EQ(error.errorID(), NET_BAD_ADDRESS);
    }
}

// The servers close their connections before the loop stops, and the loop runs the queued close
// events first: none is dropped, none repeated.
TEST_F(RPCEngineStopTest, StopReportsEveryIdleConnectionLostOnce) {
    constexpr std::size_t kConnections = 8;
    startServer();
    std::vector<boost::asio::ip::tcp::socket> sockets;
    for (std::size_t i = 0; i < kConnections; ++i) sockets.push_back(rawConnection());
    ASSERT_TRUE(waitForEvents(kConnections, 0));
    // The reasons are read right after stop() without waiting, so the close events must have run
    // by the time it returns.
    engine().stop();
    EXPECT_EQ(lostReasons(), std::vector<std::string>(kConnections, "server stopped"));
    const std::vector<boost::shared_ptr<NetConnection>> opened = connected();
    const std::vector<boost::shared_ptr<NetConnection>> lost = lostConnections();
    // The sets compare connection identity. Together with the count of eight reasons, equal sets
    // mean that no connection is missing and none is reported twice.
    EXPECT_EQ(std::set<boost::shared_ptr<NetConnection>>(lost.begin(), lost.end()),
              std::set<boost::shared_ptr<NetConnection>>(opened.begin(), opened.end()));
}

// Stopping while requests, pushes and connection events run must leave no thread behind and
// touch nothing freed (the sanitizer build checks the second half).
TEST(RPCEngineTest, StopWhileTrafficFlowsLeavesNothingRunning) {
    // Declared first and so destroyed last, after the clients, the server pointer and the
    // containers that the handlers refer to.
    auto engine = std::make_unique<RPCEngine>();
    engine->init(withThreads(4));
    const boost::shared_ptr<RPCServer> server = engine->createRPCServer("", "busy");
    std::mutex mutex;
    std::vector<boost::shared_ptr<NetConnection>> connections;
    server->getRequestProcessor()->registerFunc(
        "onConnected", [&](const bson::BSONObj&, long long, const boost::shared_ptr<NetConnection>& connection,
                           const bson::BSONObj&) {
            std::lock_guard<std::mutex> lock(mutex);
            connections.push_back(connection);
            return bson::BSONObj();
        });
    server->getRequestProcessor()->registerFunc(
        "echo", [](const bson::BSONObj& params, long long seq, const boost::shared_ptr<NetConnection>& connection,
                   const bson::BSONObj&) {
            sendRPCResponse(params, bson::BSONObj(), seq, connection, FRAME_REPLY, 0);
            return bson::BSONObj();
        });
    ASSERT_TRUE(server->start(true));

    std::vector<std::unique_ptr<RPCClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RPCClient>());
        clients.back()->connect("127.0.0.1", server->getPort());
        // A first echo on each client shows that its connection is served before the traffic
        // starts.
        clients.back()->call("echo", bson::BSONObj(), kWaitMs);
    }
    std::atomic<bool> running{true};
    std::vector<std::thread> traffic;
    for (auto& client : clients)
        traffic.emplace_back([&running, &client] {
            // The loop has two ways to end: the flag, or the error thrown when the engine closes
            // the connection during a call.
            try {
                while (running) client->call("echo", bson::BSONObj(), 1000);
            } catch (const utils::KDError&) {
                // the engine stopped under the call
            }
        });
    traffic.emplace_back([&] {
        std::vector<boost::shared_ptr<NetConnection>> targets;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The list is copied under the lock, so the sends below run without holding a mutex
            // that the "onConnected" handler needs.
            targets = connections;
        }
        while (running)
            for (const auto& connection : targets) sendRPCResponse(bson::BSONObj(), bson::BSONObj(), 0, connection, FRAME_PUSH, 1);
    });

    // The traffic flag is still set here, so calls and pushes keep coming while the engine stops.
    // Clearing it first would leave nothing to test.
    engine->stop();
    engine->join();
    running = false;
    for (auto& thread : traffic) thread.join();
    // The traffic threads hold references to the elements of this vector, so it is emptied only
    // after they are joined.
    clients.clear();
    connections.clear();
}

}  // namespace
}  // namespace net
