/*
 * Runs a gateway server on a temporary program tree and talks to it over loopback TCP. Requests
 * that are forwarded reach a probe module, which answers with the function, account key and
 * parameters it was given, so a test can compare them; requests that are refused are answered by
 * the gateway itself and leave a log line. The order is fixed: write the port file, start the
 * server, connect, log in, call. Some tests watch the log through a capture, which sees only what
 * is logged while it exists.
 */
#include "FtTradeGateServer.h"

#include "TempFolder.h"
#include "corerecs/Registration.h"
#include "dealrecs/Registration.h"
#include "net/RPCClient.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <bson/Json.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>

namespace {

using bson::fromjson;
namespace fs = std::filesystem;

constexpr int kCallMs = 20000;  // reached only when something is broken
// Five parts joined by four underscores each. The gateway takes the second, third and fifth, so
// this key names the account 7_9999_123.
const char* const kOrderKey = "A____7____9999____B____123";

// A program's tree in a temporary folder, as the gateway runs in it: bin/ (the working folder),
// config/ with a config.lua that serves the probe module for 7_9999 and broker.ini, modules/.
class GateServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kdservice::regist_StructsBase();
        kdservice::regist_DealRecs();
        kdservice::regist_StructsCommon();
        for (const char* folder : {"bin", "config", "modules"}) fs::create_directories(m_tree.path(folder));
        // The link keeps the library's own file name. The path ../modules in the configuration
        // below leads here, because the working folder is bin/.
        fs::create_symlink(KD_PROBE_FILE, fs::path(m_tree.path("modules")) / fs::path(KD_PROBE_FILE).filename());
        // Only the key for platform 7 and broker 9999 gets a configuration; any other gets an
        // empty string, which is how a test asks for a module that cannot be loaded. The doubled
        // backslashes reach Lua as \n, so the line breaks arise inside the Lua string.
        m_tree.write("config/config.lua",
                     "function getBrokerConfig(key)\n"
                     "  if key ~= '1_7_9999' then return '' end\n"
                     "  return '[broker]\\nmodule_path=../modules\\n[modules]\\nbroker_modules_list=probemodule_x\\n'\n"
                     "end\n");
        // Port 0 lets each test run on a port the system picks. A test that needs a certain port
        // overwrites the file before startServer.
        writePort("0");
        m_previousFolder = fs::current_path();
        fs::current_path(m_tree.path("bin"));
        net::NetSettings settings;
        // With two threads the engine could run module calls side by side, which is what gives the
        // onGateStrand checks their meaning.
        settings.m_nThreads = 2;
        m_engine.init(settings);
    }
    // The client goes first, then the engine stops running module calls, and only then is the
    // server shut down and released. m_server is null when a test has already released it, hence
    // the check. The working folder is restored before m_tree is destroyed.
    void TearDown() override {
        m_client.reset();
        m_engine.stop();
        if (m_server) m_server->shutdown();
        m_server.reset();
        fs::current_path(m_previousFolder);
    }

    void writePort(const std::string& value) { m_tree.write("config/broker.ini", "[tradegate]\nport=" + value + "\n"); }
    std::string portFile() const {
        std::string text;
        utils::FileHelper::open(m_tree.path("config/broker.ini"), text);
        return text;
    }

    // The server must be owned by a boost::shared_ptr, since registering its functions uses
    // shared_from_this.
    void startServer() {
        m_server = boost::make_shared<broker::CFtTradeGateServer>(m_engine);
        m_server->init();
    }
    // Asks the RPC server for the port really bound, which can differ from the one in the file.
    // Needs startServer first.
    unsigned short port() const { return m_server->m_rpcServer->getPort(); }
    void connect() {
        m_client = std::make_unique<net::RPCClient>();
        m_client->connect("127.0.0.1", port());
    }
    bson::BSONObj call(const std::string& function, const std::string& json) {
        return m_client->call(function, fromjson(json), kCallMs);
    }
    // The params of a reply the module sent (status 0), or of the gateway's immediate answer.
    bson::BSONObj params(const std::string& function, const std::string& json) {
        // A refused status is reported with EXPECT because ASSERT macros need a void function. The
        // inner document points into the reply's buffer, which ends with this function, so
        // getOwned makes a copy that outlasts it.
        const bson::BSONObj reply = call(function, json);
        EXPECT_EQ(reply.getField("status").numberInt(), 0) << reply.jsonString();
        return reply.getField("params").Obj().getOwned();
    }
    void login(const char* account) {
        // The account is pasted into the JSON as it is, so it must hold no quotes or backslashes.
        const bson::BSONObj answer = params(
            "login", std::string(R"({"req": {"m_nPlatformID": 7, "m_strBrokerID": "9999", "m_strAccountID": ")") +
                         account + R"(", "m_strPassword": "pw"}})");
        // A refusal has no "function" field, so this shows that the login reached the module. A
        // failure here returns only from this helper; the calling test runs on.
        ASSERT_EQ(answer.getField("function").str(), "login") << answer.jsonString();
    }

    // Members are destroyed in reverse order: client, server, engine and last the folder they work
    // in.
    TempFolder m_tree;
    fs::path m_previousFolder;
    net::RPCEngine m_engine;
    boost::shared_ptr<broker::CFtTradeGateServer> m_server;
    std::unique_ptr<net::RPCClient> m_client;
};

// Waits until the capture holds a line with the fragment; its lines with it.
std::vector<utils::CapturedLine> waitFor(const utils::ScopedLogCapture& capture, const std::string& fragment) {
    // Up to 2000 rounds of 5 ms, about 10 seconds. After that the result is empty rather than an
    // error, so callers check its size.
    for (int i = 0; i < 2000 && capture.matching(fragment).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return capture.matching(fragment);
}

unsigned short freePort() {
    boost::asio::io_service loop;
    // Port 0 makes the system choose. The acceptor closes on return, which frees the port for the
    // server but does not reserve it.
    boost::asio::ip::tcp::acceptor probe(loop, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

TEST_F(GateServerTest, PortZeroBindsAPortAndWritesItBack) {
    // Starts before the server does, because the port is logged during startup.
    utils::ScopedLogCapture capture(g_KDStdLogger);
    startServer();
    ASSERT_NE(port(), 0);
    EXPECT_EQ(portFile(), "[tradegate]\nport=" + std::to_string(port()) + "\n");
    EXPECT_EQ(capture.matching("listen port: " + std::to_string(port())).size(), 1u);
}

TEST_F(GateServerTest, AnEqualPortLeavesTheFileUntouched) {
    const unsigned short wanted = freePort();
    // The blanks are there on purpose: the value still counts as equal, and a rewritten file would
    // lose them, which the comparison of the texts would show.
    writePort(" " + std::to_string(wanted) + "  ");
    const std::string before = portFile();
    // Moved back an hour so that even a rewrite with the same text would show, however coarse the
    // file system's clock is.
    const auto stamp = fs::last_write_time(m_tree.path("config/broker.ini")) - std::chrono::hours(1);
    fs::last_write_time(m_tree.path("config/broker.ini"), stamp);
    startServer();
    EXPECT_EQ(port(), wanted);
    EXPECT_EQ(portFile(), before);
    EXPECT_EQ(fs::last_write_time(m_tree.path("config/broker.ini")), stamp);
}

TEST_F(GateServerTest, APortAbove65535BindsItsLow16BitsAndWritesThemBack) {
    // 70000 - 65536 = 4464, the value left in 16 bits.
    writePort("70000");
    startServer();
    // 4464 unless something else holds it, in which case the layer binds a free port instead.
    if (port() != 4464) GTEST_SKIP() << "port 4464 is taken on this machine";
    EXPECT_EQ(portFile(), "[tradegate]\nport=4464\n");
}

TEST_F(GateServerTest, AClientThatConnectsAndClosesIsLoggedOnceEach) {
    startServer();
    utils::ScopedLogCapture capture(g_KDStdLogger);
    // A bare socket sends no RPC traffic and tells its local port, which is the peer address the
    // server logs.
    boost::asio::io_service loop;
    boost::asio::ip::tcp::socket socket(loop);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port()});
    const std::string peer = "127.0.0.1:" + std::to_string(socket.local_endpoint().port());
    EXPECT_EQ(waitFor(capture, "Client connected " + peer).size(), 1u);
    socket.close();
    // The trailing blank ends the port number, so a line for port 40001 is not taken for one of
    // port 4000.
    const auto lost = waitFor(capture, "Client lost " + peer + " ");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].text, "Client lost " + peer + " " + fromjson(R"({"error": "closed by peer"})").toString());
    // Counted again after the loss, so a second connect line written in the meantime would show.
    EXPECT_EQ(capture.matching("Client connected").size(), 1u);
    EXPECT_TRUE(m_server->getStatusList().empty());
}

TEST_F(GateServerTest, RequestsReachTheModuleAsItsDocumentsOnTheGateStrand) {
    startServer();
    connect();
    login("123");
    // Each case pairs a client request with the document the module must get. Values change form
    // on the way: the order reference -17 becomes the string "-17", and market 3 becomes "SF" in
    // an order but "SHFE" in a cancel. For margin rates the market text "3" gives "SF", while
    // "SF", having no digits, gives "SH". A raw query's "param" starts with investor and broker
    // and is extended by the volume record when there is one.
    struct Case {
        const char* name;
        const char* function;
        const char* request;
        const char* moduleFunction;
        const char* moduleParams;
    } cases[] = {
        {"order", "orderV2",
         R"({"req": {"m_strAccountKey": "A____7____9999____B____123", "m_nMarket": 3, "m_strInstrumentID": "rb2410",
            "m_nOffsetFlag": 48, "m_nOrderPriceType": 50, "m_nVolume": {"$numberLong": "2"}, "m_dPrice": 3500.5,
            "m_orderRef": {"_typeId": 20201, "m_nOrderRef": {"$numberLong": "-17"}},
            "m_orderDirection": {"_typeId": 20202, "m_nDirection": 48, "m_nHedgeFlag": 49}}})",
         "order",
         R"({"OrderRef": "-17", "AccountID": "123", "InstrumentID": "rb2410", "OffsetFlag": 48, "HedgeFlag": 49,
            "Direction": 48, "Price": 3500.5, "Volume": {"$numberLong": "2"}, "ExchangeID": "SF",
            "OrderPriceType": 50})"},
        {"cancel", "cancelV2",
         R"({"req": {"m_strAccountKey": "A____7____9999____B____123", "m_nMarket": 3,
            "m_nOrderRef": {"$numberLong": "9"}, "m_strOrderSysID": "S1"}})",
         "cancel",
         R"({"OrderRef": "9", "AccountID": "123", "PlatformID": "7", "BrokerID": "9999", "OrderSysID": "S1",
            "ExchangeID": "SHFE"})"},
        {"raw query without parameters", "queryData",
         R"({"req": {"m_nDataType": 16287, "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
            "m_strAccountID": "123"}}})",
         "queryRawCtp",
         R"({"AccountID": "123", "PlatformID": 7, "BrokerID": "9999", "function": "ReqQueryMaxOrderVolume",
            "param": {"InvestorID": "123", "BrokerID": "9999"}})"},
        {"raw query with its volume record", "queryData",
         R"({"req": {"m_nDataType": 16287, "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
            "m_strAccountID": "123"}, "m_vParams": [{"_typeId": 20205, "m_strExchangeID": "SHFE",
            "m_strInstrumentID": "rb2410", "m_nOffsetFlag": 48, "m_nDirection": 49, "m_nHedgeFlag": 49}]}})",
         "queryRawCtp",
         R"({"AccountID": "123", "PlatformID": 7, "BrokerID": "9999", "function": "ReqQueryMaxOrderVolume",
            "param": {"InvestorID": "123", "BrokerID": "9999", "ExchangeID": "SHFE", "InstrumentID": "rb2410",
            "OffsetFlag": 48, "Direction": 49, "HedgeFlag": 49}})"},
        {"margin rate, market digits", "queryData",
         R"({"req": {"m_nDataType": 16286, "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
            "m_strAccountID": "123"}, "m_strMarket": "3", "m_strCode": "rb2410", "m_nHedgeFlag": 49}})",
         "queryInstrumentMarginRate",
         R"({"AccountID": "123", "PlatformID": 7, "BrokerID": "9999", "ExchangeID": "SF", "InstrumentID": "rb2410",
            "HedgeFlag": 49})"},
        {"margin rate, market without digits", "queryData",
         R"({"req": {"m_nDataType": 16286, "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
            "m_strAccountID": "123"}, "m_strMarket": "SF", "m_strCode": "rb2410", "m_nHedgeFlag": 49}})",
         "queryInstrumentMarginRate",
         R"({"AccountID": "123", "PlatformID": 7, "BrokerID": "9999", "ExchangeID": "SH", "InstrumentID": "rb2410",
            "HedgeFlag": 49})"},
        {"positions", "queryData",
         R"({"req": {"m_nDataType": 16281, "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
            "m_strAccountID": "123"}}})",
         "queryPosition", R"({"AccountID": "123", "PlatformID": 7, "BrokerID": "9999"})"},
    };
    // All cases run on the one login above, so each must leave it usable for the next.
    for (const auto& c : cases) {
        const bson::BSONObj received = params(c.function, c.request);
        EXPECT_EQ(received.getField("function").str(), c.moduleFunction) << c.name;
        EXPECT_EQ(received.getField("accountKey").str(), "7_9999_123") << c.name;
        // Both sides are compared as JSON text, so field order and number types count as well as
        // values: cancel sends PlatformID as "7", the queries send 7.
        EXPECT_EQ(received.getField("params").Obj().jsonString(), fromjson(c.moduleParams).jsonString()) << c.name;
        EXPECT_TRUE(received.getField("onGateStrand").Bool()) << c.name;
    }
}

TEST_F(GateServerTest, TheLoginDocumentCarriesTheCredentialsToTheModule) {
    startServer();
    connect();
    const bson::BSONObj received = params("login", R"({"req": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
        "m_strAccountID": "123", "m_strPassword": "pw", "m_nAccountType": 1, "m_strAuthCode": "ac",
        "m_strAppID": "app", "m_vAddresses": ["tcp://a", "tcp://b"]}})");
    // Platform, broker and account joined by single underscores; this is the form in which the
    // gateway names an account to the module and in its messages.
    EXPECT_EQ(received.getField("accountKey").str(), "7_9999_123");
    // The fields are renamed for the module, and the list of addresses keeps its order.
    EXPECT_EQ(received.getField("params").Obj().jsonString(),
              fromjson(R"({"addresses": ["tcp://a", "tcp://b"], "userName": "123", "password": "pw", "platformId": 7,
                          "brokerId": "9999", "accountType": 1, "authCode": "ac", "AppID": "app"})")
                  .jsonString());
    EXPECT_TRUE(received.getField("onGateStrand").Bool());
}

// Immediate answers: {"error": {"ErrorID", "ErrorMsg"}} (and "resp" or "content") for orders, cancels
// and queries.
TEST_F(GateServerTest, RequestsThatCannotBeForwardedAreRefusedWith10004AndLogged) {
    startServer();
    connect();
    // %K is replaced by a key for each case. A $ in the key would be special to regex_replace; the
    // keys used have none.
    const std::string order = R"({"req": {"m_strAccountKey": "%K", "m_nMarket": 3, "m_orderRef": {"_typeId": 20201,
        "m_nOrderRef": {"$numberLong": "1"}}, "m_orderDirection": {"_typeId": 20202, "m_nDirection": 48}}})";
    const auto orderFor = [&](const std::string& key) {
        return std::regex_replace(order, std::regex("%K"), key);
    };
    // %D stands without quotes, so the kind arrives as a number.
    const std::string query7 = R"({"req": {"m_nDataType": %D, "account": {"m_nPlatformID": 7,
        "m_strBrokerID": "9999", "m_strAccountID": "123"}}})";
    const auto queryOf = [&](const char* kind) { return std::regex_replace(query7, std::regex("%D"), kind); };
    const char* const notLoaded = "模块动态库未加载 平台号 7, 经纪商编号: 9999";
    // The order of the cases matters. A login is not undone, so those with loggedIn false must
    // come first: they expect the module not to be loaded or the request to fail before that
    // matters. After the login the order for kOrderKey would be forwarded instead of refused.
    struct Case {
        const char* function;
        std::string request;
        std::string text;
        bool loggedIn;  // after a login of 7_9999_123 on this connection
    } cases[] = {
        {"orderV2", orderFor(kOrderKey), notLoaded, false},
        {"cancelV2", R"({"req": {"m_strAccountKey": "A____7____9999____B____123"}})", notLoaded, false},
        {"queryData", queryOf("16280"), notLoaded, false},
        {"orderV2", "{}", "下单参数异常", false},
        {"orderV2", R"({"req": {"m_strAccountKey": "A____7____9999____B____123"}})", "下单参数异常", false},
        {"orderV2", orderFor("7_9999_123"), "账号解析异常 7_9999_123", false},
        {"cancelV2", R"({"req": {"m_strAccountKey": "A____7____9999____B"}})", "账号解析异常 A____7____9999____B",
         false},
        {"cancelV2", "{}", "账号为空", false},
        {"queryData", "{}", "账号为空", false},
        {"queryData", R"({"req": {"m_nDataType": 16280}})", "账号为空", true},
        {"orderV2", orderFor("A____7____9999____B____456"), "账号未登录 7_9999_456", true},
        {"cancelV2", R"({"req": {"m_strAccountKey": "A____7____9999____B____456"}})", "账号未登录 7_9999_456", true},
        {"queryData", R"({"req": {"m_nDataType": 16280, "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
            "m_strAccountID": "456"}}})", "账号未登录 7_9999_456", true},
        {"queryData", queryOf("16000"), "unsupported data kind 16000", true},
        {"queryData", queryOf("16289"), "unsupported data kind 16289", true},
    };
    bool loggedIn = false;
    for (const auto& c : cases) {
        // Logs in once, before the first case that needs it.
        if (c.loggedIn && !loggedIn) {
            login("123");
            loggedIn = true;
        }
        // A fresh capture for each case, opened after the login, so the count of one below covers
        // this request alone.
        utils::ScopedLogCapture capture(g_KDStdLogger);
        const bson::BSONObj answer = params(c.function, c.request);
        // The text is compared whole, so a refusal may carry no further field inside "error".
        EXPECT_EQ(answer.getField("error").Obj().jsonString(),
                  (bson::BSONObjBuilder().append("ErrorID", 10004).append("ErrorMsg", c.text).obj().jsonString()))
            << c.function << " " << c.request;
        const auto lines = capture.matching(std::string("[RESP] [") + c.function + "] seq: ");
        ASSERT_EQ(lines.size(), 1u) << c.request;
        EXPECT_EQ(lines[0].level, utils::LOG_ERROR);
    }
}

TEST_F(GateServerTest, ALoginWithoutRecordOrLoadableModuleIsRefusedAtOnce) {
    startServer();
    connect();
    // Without "req" there is no account to name. Platform 8 with broker 1 gets an empty
    // configuration from config.lua, so no module can be loaded for it.
    struct Case {
        const char* request;
        const char* text;
    } cases[] = {
        {"{}", "账号为空"},
        {R"({"req": {"m_nPlatformID": 8, "m_strBrokerID": "1", "m_strAccountID": "123"}})",
         "模块动态库未加载 平台号 8, 经纪商编号: 1"},
    };
    for (const auto& c : cases) {
        utils::ScopedLogCapture capture(g_KDStdLogger);
        const bson::BSONObj answer = params("login", c.request);
        // A refused login carries its fields directly in the params, not inside "error" as the
        // other functions do.
        EXPECT_FALSE(answer.getField("success").Bool()) << c.request;
        EXPECT_EQ(answer.getField("ErrorID").numberInt(), 10004) << c.request;
        EXPECT_EQ(answer.getField("ErrorMsg").str(), c.text) << c.request;
        EXPECT_EQ(capture.matching(std::string("[RESP] [login] seq: ")).size(), 1u) << c.request;
    }
}

TEST_F(GateServerTest, ALoginCountsOnlyOnItsOwnConnectionAndOnlyWhileItLasts) {
    startServer();
    connect();
    login("123");
    const std::string order = R"({"req": {"m_strAccountKey": "A____7____9999____B____123", "m_nMarket": 3,
        "m_orderRef": {"_typeId": 20201}, "m_orderDirection": {"_typeId": 20202}}})";
    // The module's own answer shows that the order is accepted on the connection that logged in.
    EXPECT_EQ(params("orderV2", order).getField("function").str(), "order");
    // Sends the same order over a second connection while the first is still open and logged in,
    // so the refusal can only come from the connection, not from the account or the request.
    net::RPCClient other;
    other.connect("127.0.0.1", port());
    const bson::BSONObj refused = other.call("orderV2", fromjson(order), kCallMs);
    EXPECT_EQ(refused.getField("params").Obj().getField("error").Obj().getField("ErrorID").numberInt(), 10004)
        << refused.jsonString();
}

// A module call left queued on the stopped engine holds neither the client's connection, which
// goes once the client closes it, nor the module, which goes with the server object.
TEST_F(GateServerTest, ACallLeftQueuedOnTheStoppedEngineHoldsNeitherTheConnectionNorTheModule) {
    startServer();
    // The gateway's end of the connection is handed out only by its connect event. A weak pointer
    // lets the test watch it without keeping it alive.
    std::promise<boost::weak_ptr<net::NetConnection>> gateEnd;
    broker::CFtTradeGateServer* const gate = m_server.get();
    // Must be registered before connect(), which sets off the event. It passes the event on to
    // do_onConnected so the gateway still does its own work. The plain pointer adds no reference
    // to the server, whose release is checked at the end. A promise takes one value, so this test
    // may open one connection only.
    m_server->m_rpcServer->getRequestProcessor()->registerFunc(
        "onConnected", [gate, &gateEnd](const bson::BSONObj& params, long long seq,
                                        const boost::shared_ptr<net::NetConnection>& conn, const bson::BSONObj&) {
            gateEnd.set_value(conn);
            return gate->do_onConnected(params, seq, conn);
        });
    connect();
    // Blocks until the gateway has seen the connection, so the pointer is set before the client
    // goes away.
    const boost::weak_ptr<net::NetConnection> connection = gateEnd.get_future().get();
    // Has to come before the engine stops, since the module answers the login.
    login("123");

    // From here on module calls are queued but not run, while the RPC server still takes requests
    // and gives its immediate answers.
    m_engine.stop();
    utils::ScopedLogCapture capture(g_KDStdLogger);
    const std::string order = R"({"req": {"m_strAccountKey": "A____7____9999____B____123", "m_nMarket": 3,
        "m_orderRef": {"_typeId": 20201}, "m_orderDirection": {"_typeId": 20202}}})";
    // 1 ms is enough, because no answer can come; the call is there to leave work in the queue.
    EXPECT_THROW(m_client->call("orderV2", fromjson(order), 1), utils::KDError) << "the module cannot answer";
    // Answered at once by the gateway: the order before it on the connection has been posted.
    params("queryData", R"({"req": {"m_nDataType": 16000, "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
        "m_strAccountID": "123"}}})");
    // Closing the client leaves the gateway's side, and whatever the queued call might hold, as
    // the possible owners of the connection.
    m_client.reset();
    ASSERT_EQ(waitFor(capture, "Client lost ").size(), 1u);
    // Polled for up to about 10 seconds, since the last reference may be dropped shortly after the
    // loss is logged.
    for (int i = 0; i < 2000 && !connection.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(connection.expired());

    // The engine object, with the order still queued, outlives this release. The probe's line
    // therefore shows that the queued call did not keep the module. TearDown later finds m_server
    // null and skips it.
    m_server->shutdown();
    m_server.reset();
    EXPECT_EQ(capture.matching("probe destroyed").size(), 1u);
}

}  // namespace
