#include "rpc_fttradegate_server.h"

#include "corerecs/Registration.h"
#include "dealrecs/Registration.h"
#include "net/NetError.h"
#include "net/RPCClient.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"

#include <bson/Json.h>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

namespace {

using bson::fromjson;
using kdservice::rpc_FtTradeGate_server;

// The final classes below get a public implicit destructor, so make_shared can destroy them. A
// shared_ptr to the base works too, because it keeps the deleter of the concrete type.
static_assert(!std::is_destructible<rpc_FtTradeGate_server>::value, "the skeleton's destructor is protected");

constexpr int kCallMs = 20000;  // reached only when something is broken

// No override: every function answers with the base body.
class BareGate final : public rpc_FtTradeGate_server {};

// Records what each typed function received and answers as told.
class RecordingGate final : public rpc_FtTradeGate_server {
public:
    // Stores the pointer as received, null included, and leaves the out values alone so that the
    // reply shows their starting values. The result decides who answers: true lets the skeleton
    // reply at once, false leaves the reply to the function.
    bool login(const boost::shared_ptr<kdservice::CAccountInfo>& req, bool&, int&, std::string&,
               boost::shared_ptr<kdservice::IData>&, long long, const ConnectionPtr&) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_login = req;
        m_bLoginCalled = true;
        return m_bAnswer;
    }
    bool orderV2(const boost::shared_ptr<kdservice::COrderParamV2>& req, int&, utils::KDError&, long long,
                 const ConnectionPtr&) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_order = req;
        return m_bAnswer;
    }
    // Fills the error yet still returns m_bAnswer, so a refusal can travel in an immediate reply.
    bool cancelV2(const boost::shared_ptr<kdservice::CCancelParam>&, utils::KDError& error, long long,
                  const ConnectionPtr&) override {
        error = utils::KDError(10004, "refused");
        return m_bAnswer;
    }
    bool queryData(const boost::shared_ptr<kdservice::CQueryDataReq>&, utils::KDError&,
                   std::vector<boost::shared_ptr<kdservice::IData>>& content, long long,
                   const ConnectionPtr&) override {
        // Read without the lock: the test fills m_content between two blocking calls, when no
        // queryData is running.
        content = m_content;
        return m_bAnswer;
    }
    bool testConnection(std::string, bson::BSONObj, long long, const ConnectionPtr&) override { return m_bAllow; }

    std::mutex m_lock;
    boost::shared_ptr<kdservice::CAccountInfo> m_login;
    // Tells a call that brought a null record apart from no call at all, which m_login alone
    // cannot.
    bool m_bLoginCalled = false;
    boost::shared_ptr<kdservice::COrderParamV2> m_order;
    std::vector<boost::shared_ptr<kdservice::IData>> m_content;
    // Set by a test while a server thread may still be in a function.
    std::atomic<bool> m_bAnswer{true};
    std::atomic<bool> m_bAllow{true};
};

class GateSkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, so both registrations are repeated within one process and
        // have to tolerate that.
        kdservice::regist_StructsCommon();
        kdservice::regist_DealRecs();
        net::NetSettings settings;
        settings.m_nThreads = 2;
        m_engine.init(settings);
        m_rpcServer = m_engine.createRPCServer("", "tradegate_test");
        // A failure here skips the test body but not TearDown, which then meets an empty client
        // and an empty gate.
        ASSERT_TRUE(m_rpcServer->start(false));
    }
    void TearDown() override {
        m_client.reset();
        m_engine.stop();
        // The gate and its server's processor hold each other (the table binds the gate strongly).
        if (m_gate) m_gate->m_rpcServer.reset();
        m_rpcServer.reset();
    }

    // Registers the gate on the server (unless told not to) and connects the client.
    template <typename Gate>
    boost::shared_ptr<Gate> start(bool withServer = true) {
        // A shared_ptr must own the gate before registerFuncs, because the function table takes a
        // strong reference to it. The server pointer must be set first as well: without it nothing
        // is registered.
        auto gate = boost::make_shared<Gate>();
        if (withServer) gate->m_rpcServer = m_rpcServer;
        gate->registerFuncs();
        // Kept for TearDown, which needs the gate even when the test drops the returned pointer.
        m_gate = gate;
        m_client = std::make_unique<net::RPCClient>();
        m_client->connect("127.0.0.1", m_rpcServer->getPort());
        return gate;
    }

    bson::BSONObj call(const std::string& method, const char* json, unsigned char flag = 0,
                       unsigned char* replyFlag = nullptr) {
        // Blocks until the reply arrives; a timeout throws utils::KDError, so a missing reply
        // fails the test instead of hanging it.
        return m_client->call(method, fromjson(json), kCallMs, flag, replyFlag);
    }

    // Declared first and therefore destroyed last, after the server, client and gate that were
    // built on it.
    net::RPCEngine m_engine;
    boost::shared_ptr<net::RPCServer> m_rpcServer;
    std::unique_ptr<net::RPCClient> m_client;
    boost::shared_ptr<rpc_FtTradeGate_server> m_gate;
};

// Both sides of a comparison go through the same printer, so the spacing of an expected text does
// not matter.
std::string json(const bson::BSONObj& document) { return document.jsonString(); }
std::string json(const char* text) { return fromjson(text).jsonString(); }

TEST_F(GateSkeletonTest, LoginWithoutAReqDocumentPassesAnEmptyRecordAndRepliesTheStartingValues) {
    const auto gate = start<RecordingGate>();
    // A missing req, a number and a string are treated alike: none of them is a document to
    // decode.
    for (const char* request : {R"({})", R"({"req": 5})", R"({"req": "text"})"}) {
        const bson::BSONObj reply = call("login", request);
        EXPECT_EQ(json(reply), json(R"({"status": 0, "params": {"success": false, "ErrorID": 2147483647,
                                         "ErrorMsg": "", "response": null}})"))
            << request;
        // Held only to the end of the round. Kept across the next call, it would block login on
        // the server thread and the call would time out.
        std::lock_guard<std::mutex> lock(gate->m_lock);
        EXPECT_TRUE(gate->m_bLoginCalled);
        EXPECT_FALSE(gate->m_login) << request;
        gate->m_bLoginCalled = false;
    }
}

TEST_F(GateSkeletonTest, TheReqDocumentIsDecodedIntoTheFunctionsRecord) {
    const auto gate = start<RecordingGate>();
    call("login", R"({"req": {"m_nPlatformID": 7, "m_strBrokerID": "9999", "m_strAccountID": "123"}})");
    call("orderV2", R"({"req": {"m_strInstrumentID": "rb2410", "m_nVolume": {"$numberLong": "3"}}})");
    std::lock_guard<std::mutex> lock(gate->m_lock);
    ASSERT_TRUE(gate->m_login);
    EXPECT_EQ(gate->m_login->m_nPlatformID, 7);
    EXPECT_EQ(gate->m_login->m_strBrokerID, "9999");
    // The document's key ends in ID while the member ends in Id; the mapping goes by the key.
    EXPECT_EQ(gate->m_login->m_strAccountId, "123");
    ASSERT_TRUE(gate->m_order);
    EXPECT_EQ(gate->m_order->m_strInstrumentID, "rb2410");
    EXPECT_EQ(gate->m_order->m_nVolume, 3);
}

TEST_F(GateSkeletonTest, ImmediateAnswersCarryTheOutValuesUnderTheirKeys) {
    const auto gate = start<RecordingGate>();
    // The gateway never writes resp: it goes out as its starting value.
    EXPECT_EQ(json(call("orderV2", "{}")),
              json(R"({"status": 0, "params": {"resp": 2147483647, "error": {"ErrorID": 0, "ErrorMsg": ""}}})"));
    // A refusal by the function leaves status at 0 and shows only in the error document.
    EXPECT_EQ(json(call("cancelV2", "{}")),
              json(R"({"status": 0, "params": {"error": {"ErrorID": 10004, "ErrorMsg": "refused"}}})"));
    EXPECT_EQ(json(call("queryData", "{}")),
              json(R"({"status": 0, "params": {"error": {"ErrorID": 0, "ErrorMsg": ""}, "content": []}})"));
    auto first = boost::make_shared<kdservice::CCancelParam>();
    first->m_strOrderSysID = "S1";
    auto second = boost::make_shared<kdservice::COrderReference>();
    second->m_nOrderRef = 9;
    // Two different record types in one list: each must be written by its own toBson, in the
    // list's order.
    gate->m_content = {first, second};
    const bson::BSONObj reply = call("queryData", "{}");
    const std::vector<bson::BSONElement> content = reply.getField("params").Obj().getField("content").Array();
    ASSERT_EQ(content.size(), 2u) << json(reply);
    EXPECT_EQ(json(content[0].Obj()), json(first->toBson()));
    EXPECT_EQ(json(content[1].Obj()), json(second->toBson()));
}

TEST_F(GateSkeletonTest, AFunctionAnsweringLaterGetsNoReplyFromTheSkeleton) {
    const auto gate = start<RecordingGate>();
    gate->m_bAnswer = false;
    try {
        // The timeout is the expected outcome here, so the wait is 300 ms instead of kCallMs.
        m_client->call("orderV2", bson::BSONObj(), 300);
        ADD_FAILURE() << "the skeleton replied";
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorID(), net::NET_TIMEOUT);
    }
    gate->m_bAnswer = true;
    EXPECT_EQ(call("orderV2", "{}").getField("status").numberInt(), 0) << "the connection goes on";
}

TEST_F(GateSkeletonTest, TheReplyFlagIsZeroWhateverTheConnectionsMode) {
    start<RecordingGate>();
    for (unsigned char mode : {0, 2, 4}) {
        // Starts at a value no reply should carry, so a flag that was never written fails the
        // check.
        unsigned char replyFlag = 0xFF;
        call("queryData", "{}", mode, &replyFlag);
        EXPECT_EQ(replyFlag, 0) << "mode " << int(mode);
    }
}

TEST_F(GateSkeletonTest, TheBareSkeletonRefusesEveryFunctionAndTheConnectionGoesOn) {
    start<BareGate>();
    // The second login shows that a refusal does not use up the function or the connection.
    for (const char* function : {"login", "orderV2", "cancelV2", "queryData", "login"}) {
        const bson::BSONObj reply = call(function, "{}");
        EXPECT_EQ(reply.getField("status").numberInt(), 1) << function;
        EXPECT_EQ(json(reply.getField("params").Obj()), json(R"({"error": "function not realize", "code": 300000})"))
            << function;
    }
}

TEST_F(GateSkeletonTest, ARefusedCallIsAnsweredNotLoginedWithoutReachingTheFunction) {
    const auto gate = start<RecordingGate>();
    // testConnection now returns false, and the skeleton asks it before it calls the function.
    gate->m_bAllow = false;
    const bson::BSONObj reply = call("login", "{}");
    EXPECT_EQ(reply.getField("status").numberInt(), 1);
    EXPECT_EQ(json(reply.getField("params").Obj()), json(R"({"error": "not logined"})"));
    std::lock_guard<std::mutex> lock(gate->m_lock);
    EXPECT_FALSE(gate->m_bLoginCalled);
}

TEST_F(GateSkeletonTest, WithoutAServerRegisterFuncsRegistersNothing) {
    // The client still reaches the fixture's server, which has no functions registered and answers
    // with status 1.
    start<RecordingGate>(false);
    const bson::BSONObj reply = call("login", "{}");
    EXPECT_EQ(reply.getField("status").numberInt(), 1) << "login is unknown to the server: " << json(reply);
}

TEST_F(GateSkeletonTest, TheTableHoldsTheServerObjectStrongly) {
    boost::weak_ptr<RecordingGate> weak;
    net::RPCFuncTable table;
    {
        const auto gate = boost::make_shared<RecordingGate>();
        weak = gate;
        table = gate->getFuncTable();
    }
    // One entry each for login, orderV2, cancelV2 and queryData.
    EXPECT_EQ(table.size(), 4u);
    EXPECT_FALSE(weak.expired());
    // The local pointer has gone out of scope, so the table's entries are the last owners and
    // clearing them destroys the gate.
    table.clear();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
