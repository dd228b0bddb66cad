// The process-id login and the gate of every request, with real client processes, and the
// sessions the connection events make and drop.
#include "ApiServerFixture.h"
#include "ChildProcess.h"
#include "IdleConnection.h"
#include "WorkingFolder.h"
#include "closerelative.h"
#include "ipythonapiserver.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <unistd.h>

namespace tickhub_test {
namespace {

using bson::fromjson;

const char kRefusal[] = R"({"status": 1, "params": {"error": "not authenticated"}})";

class ServerLogin : public ApiServerFixture {
protected:
    // What the probe prints after logging in as `claim` from a child (or, with viaChild, from a
    // grandchild) of this process, which hosts the server.
    std::string probe(const std::string& claim, bool viaChild) {
        std::vector<std::string> argv = {KD_LOGIN_PROBE, std::to_string(rpcServer()->getPort()), claim};
        if (viaChild) argv.push_back("--child");
        const ChildRun run = runChild(argv);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    }

    void expectLoginTable(bool switchOn);
};

// The server runs in this test process, so the probes it starts are its children and theirs its
// grandchildren. A login passes only for the process that holds the connection's peer socket and
// only when that process is a close relative; the server's parent and this process itself are
// close relatives but hold no probe's socket. With the switch off every login passes.
void ServerLogin::expectLoginTable(bool switchOn) {
    WorkingFolder folder(switchOn ? "" : "[rpc]\nauth=0\n");
    startQuoteServer();
    const struct {
        const char* what;
        std::string claim;
        bool viaChild;
        bool passesWithSwitchOn;
    } cases[] = {
        {"a child claiming its own pid", "self", false, true},
        {"a grandchild claiming its own pid", "self", true, false},
        {"a grandchild claiming its parent, a child of the server", "parent", true, false},
        {"a child claiming the server's parent", std::to_string(getppid()), false, false},
        {"a child claiming the server itself", std::to_string(getpid()), false, false},
        {"a child claiming a pid that does not exist", "999999999", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool passes = c.passesWithSwitchOn || !switchOn;
        EXPECT_EQ(probe(c.claim, c.viaChild), passes ? "success=true tag=0\n" : "success=false tag=1\n");
    }
    // A probe's login is its own connection's: this process's client is still refused.
    if (switchOn) {
        EXPECT_TRUE(sameBytes(call("getTag", bson::BSONObj()), fromjson(kRefusal)));
    }
}

TEST_F(ServerLogin, LoginTableWithRealProcessesSwitchOn) { expectLoginTable(true); }

TEST_F(ServerLogin, LoginTableWithRealProcessesSwitchOff) { expectLoginTable(false); }

// The rule itself, with the server as process 100 under parent 50 (or under 1).
TEST(CloseRelative, ChildSiblingAndParentPassAndSiblingsOnlyUnderAParentOtherThanOne) {
    const struct {
        const char* what;
        int client, clientParent, serverParent;
        bool passes;
    } cases[] = {
        {"child", 200, 100, 50, true},
        {"sibling", 200, 50, 50, true},
        {"parent", 50, 40, 50, true},
        {"grandchild", 300, 200, 50, false},
        {"unrelated", 200, 60, 50, false},
        {"the server's grandparent", 40, 1, 50, false},
        {"child under parent 1", 200, 100, 1, true},
        {"orphan under parent 1", 200, 1, 1, false},
        {"parent 1 itself", 1, 0, 1, true},
        {"client's parent unknown, server's unknown", 200, -1, -1, false},
        {"client's parent unknown", 200, -1, 50, false},
        {"claimed -1, server's parent unknown", -1, -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(se::isCloseRelative(c.client, c.clientParent, 100, c.serverParent), c.passes);
    }
}

TEST_F(ServerLogin, ClaimingAnotherProcessIsRefusedWithAWarningGivingTheHolder) {
    WorkingFolder folder;
    startQuoteServer();
    utils::ScopedLogCapture log;
    EXPECT_EQ(probe(std::to_string(getppid()), false), "success=false tag=1\n");
    const std::vector<utils::CapturedLine> warned = log.matching("does not hold the peer socket");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, utils::LOG_WARN);
}

TEST_F(ServerLogin, UnauthenticatedRequestsAreRefusedAndAuthPidAlwaysPassesTheGate) {
    WorkingFolder folder;
    startQuoteServer();
    EXPECT_TRUE(sameBytes(call("getTag", bson::BSONObj()), fromjson(kRefusal)));
    // A failed login is answered, and changes nothing.
    EXPECT_TRUE(sameBytes(call("authPid", fromjson(R"({"pid": 999999999})")),
                          fromjson(R"({"status": 0, "params": {"success": false}})")));
    EXPECT_TRUE(sameBytes(call("checkVersion", bson::BSONObj()), fromjson(kRefusal)));
    EXPECT_TRUE(sameBytes(call("createView", bson::BSONObj()), fromjson(kRefusal)));
}

TEST_F(ServerLogin, WithTheSwitchOffEveryLoginPassesAndNoRequestIsRefused) {
    WorkingFolder folder("[rpc]\nauth=0\n");
    startQuoteServer();
    EXPECT_TRUE(sameBytes(call("getTag", bson::BSONObj()),
                          fromjson(R"({"status": 0, "params": {"result": {"tag": "ra3", "version": "1.0"}}})")));
    EXPECT_TRUE(sameBytes(call("authPid", fromjson(R"({"pid": 999999999})")),
                          fromjson(R"({"status": 0, "params": {"success": true}})")));
}

// The connection handlers called as the RPC layer calls them, with connections that never open.
class ServerSessions : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = boost::make_shared<se::IPythonApiServer>(boost::shared_ptr<net::RPCServer>());
        m_server->init("hov");
    }

    WorkingFolder m_folder;
    boost::shared_ptr<se::IPythonApiServer> m_server;
};

TEST_F(ServerSessions, AfterOnErrorTheConnectionIsRefused) {
    const auto conn = newConnection();
    m_server->onConnected(conn);
    const std::shared_ptr<se::IPythonApiServerSession> session = m_server->findSession(conn);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->m_bAuthenticated);
    session->m_bAuthenticated = true;
    EXPECT_TRUE(m_server->testConnection("getTag", bson::BSONObj(), 1, conn));
    m_server->onError(conn);
    EXPECT_EQ(m_server->findSession(conn), nullptr);
    try {
        m_server->testConnection("getTag", bson::BSONObj(), 2, conn);
        ADD_FAILURE() << "not refused";
    } catch (const bson::BSONObj& refusal) {
        EXPECT_TRUE(sameBytes(refusal, fromjson(R"({"error": "not authenticated"})")));
    }
    EXPECT_TRUE(m_server->testConnection("authPid", bson::BSONObj(), 3, conn));
}

// A connection whose peer end no process holds: the login fails with a warning.
TEST_F(ServerSessions, LoginWithoutAHolderOfThePeerSocketFailsWithAWarning) {
    const auto conn = newConnection();
    m_server->onConnected(conn);
    utils::ScopedLogCapture log;
    bool success = true;
    EXPECT_TRUE(m_server->authPid(getpid(), success, 1, conn));
    EXPECT_FALSE(success);
    EXPECT_FALSE(m_server->findSession(conn)->m_bAuthenticated);
    const std::vector<utils::CapturedLine> warned = log.matching("no process of this machine holds the peer socket");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, utils::LOG_WARN);
    success = true;
    EXPECT_TRUE(m_server->authPid(getpid(), success, 2, kdservice::ConnectionPtr()));
    EXPECT_FALSE(success);
}

TEST_F(ServerSessions, SessionIdsAreNeverReusedAndEachSessionNumbersItsSubscriptionsFromOne) {
    std::vector<kdservice::ConnectionPtr> conns;
    for (int i = 0; i < 5; ++i) {
        conns.push_back(newConnection());
        m_server->onConnected(conns.back());
        if (i == 1 || i == 3) m_server->onError(conns[i - 1]);
    }
    const std::shared_ptr<se::IPythonApiServerSession> fifth = m_server->findSession(conns[4]);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->m_nSessionId, 5);
    EXPECT_EQ(fifth->m_pConnection, conns[4]);
    const std::shared_ptr<se::IPythonApiServerSession> second = m_server->findSession(conns[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(fifth->nextSubscriptionId(), 1);
    EXPECT_EQ(fifth->nextSubscriptionId(), 2);
    EXPECT_EQ(second->nextSubscriptionId(), 1);
}

// Counts how often it was ended (destroyed).
class CountingSubscription : public se::Subscription {
public:
    explicit CountingSubscription(int& ended) : m_ended(ended) {}
    ~CountingSubscription() override { ++m_ended; }

private:
    int& m_ended;
};

void subscribe(se::IPythonApiServerSession& session, int& ended) {
    session.m_subscriptions[session.nextSubscriptionId()] = std::make_shared<CountingSubscription>(ended);
}

// A session still held (by a strand handler, say) when its connection goes ends its subscriptions
// when the last holder lets go, each once.
TEST_F(ServerSessions, ReleasingASessionEndsEachOfItsSubscriptionsOnce) {
    const auto conn = newConnection();
    m_server->onConnected(conn);
    int ended = 0;
    std::shared_ptr<se::IPythonApiServerSession> held = m_server->findSession(conn);
    ASSERT_NE(held, nullptr);
    subscribe(*held, ended);
    subscribe(*held, ended);
    m_server->onError(conn);
    EXPECT_EQ(ended, 0);
    held.reset();
    EXPECT_EQ(ended, 2);
}

// Releasing the server ends the sessions it still holds, then its pools: it does not wait for
// the work the sessions hold on the response loop.
TEST_F(ServerSessions, ReleasingTheServerEndsTheSessionsItStillHolds) {
    int ended = 0;
    const auto conn = newConnection();
    m_server->onConnected(conn);
    subscribe(*m_server->findSession(conn), ended);
    m_server.reset();
    EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace tickhub_test
