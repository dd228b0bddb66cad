/*
 * Runs the whole relay in a temporary program tree, with a real engine, a client over the loopback
 * address and module libraries loaded from disk. A request goes from the client through the relay
 * to the probe module, whose answer shows which function, account key and record reached it.
 * Effects without a reply, such as pushes and lost clients, are read from captured log lines. They
 * happen on other threads, so the tests poll for them with a time limit.
 */
#include "COrderRelay.h"

#include "IdleConnection.h"
#include "RelayLog.h"
#include "TempFolder.h"
#include "net/RPCClient.h"
#include "net/RPCEngine.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <bson/Json.h>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

namespace {

using bson::fromjson;
namespace fs = std::filesystem;

constexpr int kCallMs = 20000;  // reached only when something is broken
const char* const kGbkText = "\xD6\xD0\xCE\xC4";              // "中文" in GBK
const char* const kUtf8Text = "\xE4\xB8\xAD\xE6\x96\x87";     // the same in UTF-8

// The loader settings of a pair: its list value, the text switch and extra lines.
std::string brokerSettings(const std::string& listValue, int gbk2utf8 = 0, const std::string& extra = "") {
    // The extra lines come last and may repeat a section: the pair "1_7_6" sets conf_file of
    // [probemodule_c] a second time, and its load then fails on bad.ini.
    return "[broker]\nmodule_path=../modules\ngbk_2_utf8=" + std::to_string(gbk2utf8) +
           "\n[modules]\nbroker_modules_list=" + listValue + "\n[" + listValue + "]\nconf_file=\n[server]\ntag=\n" +
           extra;
}

// A program's tree in a temporary folder, as the relay runs in it: bin/ (the working folder),
// config/ with config.lua and broker.ini, modules/ with the test modules, luaScripts/ with a
// MarketTime.lua that answers what luaScripts/status.json holds.
class OrderRelayTest : public ::testing::Test {
protected:
    // The tree must be complete and bin/ must be the working folder before a relay starts, because
    // its paths, such as ../config, are relative.
    void SetUp() override {
        for (const char* folder : {"bin", "config", "modules", "luaScripts"}) fs::create_directories(m_tree.path(folder));
        // Links put the built test modules into the tree without copying them.
        for (const std::string file : {KD_PROBE_FILE, KD_NULLFACTORY_FILE})
            fs::create_symlink(file, fs::path(m_tree.path("modules")) / fs::path(file).filename());
        // The keys are "1_" followed by the module key, so platform 7 with broker 9999 is
        // "1_7_9999". Apart from the working pairs, each entry prepares one way for a load to fail
        // or turns the text switch on. Broker 1 has no entry on purpose, and its settings come
        // back empty.
        m_brokers = {
            {"1_7_9999", brokerSettings("probemodule_x")},
            {"1_7_8888", brokerSettings("probemodule_y")},
            {"1_-5_9", brokerSettings("probemodule_z")},
            {"1_7_2", brokerSettings("absent_x")},
            {"1_7_3", brokerSettings("nullfactory_x")},
            {"1_7_4", brokerSettings("probemodule_x", 0, "[probe]\ninit=0\n")},
            {"1_7_5", brokerSettings("probemodule_x", 1)},
            {"1_7_6", brokerSettings("probemodule_c", 0, "[probemodule_c]\nconf_file=bad.ini\n")},
        };
        writeConfig();
        // Port 0 lets the system pick a free port, so test runs do not collide.
        m_tree.write("config/broker.ini", "[broker]\nport=0\n");
        m_tree.write("luaScripts/MarketTime.lua",
                     "function getStatus(time)\n"
                     "  local file = io.open('../luaScripts/status.json')\n"
                     "  if file == nil then return '' end\n"
                     "  local text = file:read('*a')\n"
                     "  file:close()\n"
                     "  return text\n"
                     "end\n");
        // Written before any relay exists, because init() already asks the script for the
        // statuses.
        writeStatus(R"({"SH": 2, "SZ": 1})");
        // Remembered before the change, so that TearDown can go back.
        m_previousFolder = fs::current_path();
        fs::current_path(m_tree.path("bin"));
        net::NetSettings settings;
        settings.m_nThreads = 2;
        m_engine.init(settings);
    }
    // The engine stops before the relay shuts down, the same order as in the relay program. The
    // old working folder is restored last, before the temporary tree goes away with the fixture.
    void TearDown() override {
        m_client.reset();
        m_engine.stop();
        if (m_relay) m_relay->shutdown();
        m_relay.reset();
        fs::current_path(m_previousFolder);
    }

    // Rewrites the script from m_brokers, so a test can change a pair's settings and have the next
    // load see them.
    void writeConfig() {
        std::string script = "local brokers = {}\n";
        // Lua's long brackets take the INI text as it is, without escapes, and skip the line break
        // right after the opening pair.
        for (const auto& entry : m_brokers) script += "brokers['" + entry.first + "'] = [[\n" + entry.second + "]]\n";
        // A key without an entry gives the empty text. The module's own configure file gets a line
        // that cannot be parsed, which makes a load with a conf_file fail.
        script += "function getBrokerConfig(key) return brokers[key] or '' end\n"
                  "function getBrokerModuleConfig(file, key) return 'not a line of INI' end\n";
        m_tree.write("config/config.lua", script);
    }
    // Replaced whole, so a tick never reads half a file.
    void writeStatus(const std::string& json) {
        m_tree.write("luaScripts/status.json.new", json);
        // A rename within one folder swaps the file in a single step.
        fs::rename(m_tree.path("luaScripts/status.json.new"), m_tree.path("luaScripts/status.json"));
    }
    std::string portFile() const {
        std::string text;
        utils::FileHelper::open(m_tree.path("config/broker.ini"), text);
        return text;
    }

    // init() must come first: it binds the port that connect() asks for.
    void startRelay() {
        m_relay = boost::make_shared<broker::COrderRelay>(m_engine);
        m_relay->init();
        m_relay->start();
    }
    void connect() {
        m_client = std::make_unique<net::RPCClient>();
        m_client->connect("127.0.0.1", m_relay->port());
    }
    bson::BSONObj trade(const bson::BSONObj& request) { return m_client->call("future_trade", request, kCallMs); }
    bson::BSONObj trade(const std::string& function, const std::string& recordJson) {
        // The record is pasted in as JSON text, so a test controls the exact type of each value.
        return trade(fromjson(R"({"function": ")" + function + R"(", "param": {"req": )" + recordJson + "}}"));
    }
    // A record of the default fields.
    static std::string account(const std::string& platform, const std::string& broker, const std::string& id) {
        // The platform is pasted without quotes and becomes a number; broker and account become
        // texts.
        return R"({"PlatformID": )" + platform + R"(, "BrokerID": ")" + broker + R"(", "AccountID": ")" + id + R"("})";
    }
    // Uses the login's own field names. The password lets a test see that the record reaches the
    // module unchanged.
    bson::BSONObj login(const std::string& platform, const std::string& broker, const std::string& user) {
        return trade("login", R"({"platformId": )" + platform + R"(, "brokerId": ")" + broker + R"(", "userName": ")" +
                                  user + R"(", "password": "pw"})");
    }
    // The error text of an error reply of the relay.
    static std::string errorOf(const bson::BSONObj& reply) {
        // Reply status 1 marks an error and 0 an ordinary answer, which moduleAnswer checks for.
        EXPECT_EQ(reply.getField("status").numberInt(), 1) << reply.jsonString();
        // Compares the start of the JSON text, which pins the order of the two fields as well as
        // their names.
        EXPECT_EQ(reply.getField("params").Obj().jsonString().rfind(R"({"success":false,"error":)", 0), 0u)
            << reply.jsonString();
        return reply.getField("params").Obj().getField("error").str();
    }
    // The params of what the probe module answered.
    static bson::BSONObj moduleAnswer(const bson::BSONObj& reply) {
        EXPECT_EQ(reply.getField("status").numberInt(), 0) << reply.jsonString();
        // Takes a copy that owns its data, since the params lie inside the reply, which is often a
        // temporary of the calling expression.
        return reply.getField("params").Obj().getOwned();
    }

    // Members are destroyed in reverse order, so the tree outlives the engine, the relay and the
    // client that use it.
    TempFolder m_tree;
    std::map<std::string, std::string> m_brokers;
    fs::path m_previousFolder;
    net::RPCEngine m_engine;
    boost::shared_ptr<broker::COrderRelay> m_relay;
    std::unique_ptr<net::RPCClient> m_client;
};

// Waits until the capture holds `count` lines with the fragment; its lines with it.
std::vector<utils::CapturedLine> waitFor(const utils::ScopedLogCapture& capture, const std::string& fragment,
                                         size_t count = 1) {
    // Polls up to 2000 times with 5 ms between, about ten seconds at most. Running out of time is
    // no error here; the caller sees it in the number of lines returned.
    for (int i = 0; i < 2000 && capture.matching(fragment).size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return capture.matching(fragment);
}

TEST_F(OrderRelayTest, InitRunsTheFirstTickAndKeepsTheBoundPortInTheFile) {
    // Captures from before init(), because the first tick and the port line are written during it.
    utils::ScopedLogCapture capture;
    m_relay = boost::make_shared<broker::COrderRelay>(m_engine);
    // start() is left out until later, which shows that the list and the port are ready without
    // it.
    m_relay->init();
    // Before any client can connect: one change line per market, the list filled.
    const std::vector<bson::BSONObj> list = m_relay->getStatusList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], broker::statusDocument("SH", 2));
    EXPECT_EQ(list[1], broker::statusDocument("SZ", 1));
    // The fragment ends before the time, which depends on the clock; the status behind it is
    // checked separately.
    const auto sh = capture.matching("market status changed : market = SH, time = ");
    ASSERT_EQ(sh.size(), 1u);
    EXPECT_EQ(sh[0].logger, "KDStdFile");
    EXPECT_NE(sh[0].text.find(", status = 2"), std::string::npos) << sh[0].text;
    EXPECT_EQ(capture.matching("market status changed : market = SZ, time = ").size(), 1u);

    const std::string port = std::to_string(m_relay->port());
    // The 0 from SetUp has been replaced by the port that was bound.
    EXPECT_EQ(portFile(), "[broker]\nport=" + port + "\n");
    EXPECT_EQ(capture.matching("listen port: " + port).size(), 1u);
    // Edited while the relay runs: the next client connection writes the bound port back.
    m_tree.write("config/broker.ini", "[broker]\nport=1\n");
    m_relay->start();
    connect();
    EXPECT_EQ(waitFor(capture, "Client connected 127.0.0.1:").size(), 1u);
    // The file is written on the relay's side at some point after the connection, so the test
    // polls for the expected content.
    for (int i = 0; i < 2000 && portFile() != "[broker]\nport=" + port + "\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(portFile(), "[broker]\nport=" + port + "\n");
}

// No module is loaded, so even the status query is refused: the check for a missing item comes
// before the one that exempts it from the login.
TEST_F(OrderRelayTest, APairWithoutLoginIsRefused) {
    startRelay();
    connect();
    for (const char* function : {"order", "queryExchangeStatus"})
        EXPECT_EQ(errorOf(trade(function, account("7", "9999", "u1"))), "error occurred, 模块未授权 平台号 7 经纪商编号 9999")
            << function;
}

TEST_F(OrderRelayTest, ALoginLoadsTheModuleOnceAndOnlyLoggedInAccountsAreForwarded) {
    startRelay();
    connect();
    utils::ScopedLogCapture capture;
    bson::BSONObj answer = moduleAnswer(login("7", "9999", "u1"));
    EXPECT_EQ(answer.getField("function").str(), "login");
    // Platform, broker and user joined by underscores, as moduleAccountKey() builds them.
    EXPECT_EQ(answer.getField("accountKey").str(), "7_9999_u1");
    // The record arrives with a field that the relay itself does not read.
    EXPECT_EQ(answer.getField("params").Obj().getField("password").str(), "pw");
    EXPECT_EQ(moduleAnswer(login("7", "9999", "u2")).getField("accountKey").str(), "7_9999_u2");
    EXPECT_EQ(capture.matching("SUCCEED").size(), 1u) << "the second login is forwarded without a load";
    EXPECT_EQ(capture.matching("SUCCEED")[0].logger, "KDStdFile");

    // Names compare exactly, so "Order" and "queryData2" are not the special names they resemble.
    // They take their account from the default fields and are forwarded like any other function.
    for (const char* function : {"order", "cancel", "Order", "queryData2"}) {
        answer = moduleAnswer(trade(function, account("7", "9999", "u2")));
        EXPECT_EQ(answer.getField("function").str(), function);
        EXPECT_EQ(answer.getField("accountKey").str(), "7_9999_u2");
    }
    // Another account of the loaded pair, and another connection for a logged-in account.
    EXPECT_EQ(errorOf(trade("order", account("7", "9999", "u3"))), "error occurred, 模块未授权 平台号 7 经纪商编号 9999");
    // Logins are kept per connection: u1 is logged in on the first client, but the same account is
    // refused on this one.
    net::RPCClient other;
    other.connect("127.0.0.1", m_relay->port());
    const bson::BSONObj stranger = fromjson(R"({"function": "order", "param": {"req": )" + account("7", "9999", "u1") + "}}");
    EXPECT_EQ(errorOf(other.call("future_trade", stranger, kCallMs)), "error occurred, 模块未授权 平台号 7 经纪商编号 9999");

    // The relay answers the market status itself, for any account of a loaded pair.
    const bson::BSONObj status = moduleAnswer(trade("queryExchangeStatus", account("7", "9999", "")));
    EXPECT_EQ(status, broker::statusAnswer(m_relay->getStatusList()));
    // One element for each of the two markets in status.json.
    EXPECT_EQ(status.getField("content").Obj().nFields(), 2);
}

TEST_F(OrderRelayTest, LoginIdsAreStrictAndNegativePlatformsKeepTheirSign) {
    startRelay();
    connect();
    // 1.0 equals a whole number but is a double in BSON, and the platform id must be a 32-bit
    // integer.
    const std::string error = errorOf(login("1.0", "9999", "u1"));
    EXPECT_EQ(error.rfind("exception occurred, ", 0), 0u) << error;
    EXPECT_NE(error.find("wrong type for field (platformId)"), std::string::npos) << error;
    // Finds its settings under "1_-5_9", so the sign survives both in the configuration key and in
    // the account key.
    EXPECT_EQ(moduleAnswer(login("-5", "9", "u")).getField("accountKey").str(), "-5_9_u");
}

TEST_F(OrderRelayTest, AFailedLoadIsAnsweredWithItsReasonAndTheNextLoginTriesAgain) {
    startRelay();
    connect();
    struct Case {
        const char* broker;
        const char* reason;
    } cases[] = {
        {"1", "module path or list is empty, check the configuration file"},
        {"2", "failed to load module lib dynamically"},
        {"3", "failed to get broker instance"},
        {"4", "init error"},
        {"6", "failed to load configure file bad.ini"},
    };
    // A failed login leaves an item without module behind. An order is then answered as not loaded
    // rather than not authorised, and the second login shows the same reason because the load runs
    // anew.
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(login("7", c.broker, "u1")), std::string("exception occurred, ") + c.reason);
        EXPECT_EQ(errorOf(trade("order", account("7", c.broker, "u1"))),
                  std::string("error occurred, 模块动态库未加载 平台号 7 经纪商编号 ") + c.broker);
        EXPECT_EQ(errorOf(login("7", c.broker, "u1")), std::string("exception occurred, ") + c.reason) << "loaded again";
    }
    // Removes the init=0 setting that made this pair fail; the running relay picks up the new
    // script without a restart.
    m_brokers["1_7_4"] = brokerSettings("probemodule_x");
    writeConfig();
    EXPECT_EQ(moduleAnswer(login("7", "4", "u1")).getField("accountKey").str(), "7_4_u1");
    // Shows that the successful retry replaced the failed item for later requests as well.
    EXPECT_EQ(moduleAnswer(trade("order", account("7", "4", "u1"))).getField("function").str(), "order");
}

// The loader writes the relay's own texts, as far as each load gets.
TEST_F(OrderRelayTest, ALoadWritesTheRelaysOwnLinesWhetherItSucceedsOrFails) {
    startRelay();
    {
        utils::ScopedLogCapture connected(broker::relayLogger());
        connect();
        ASSERT_EQ(waitFor(connected, "Client connected").size(), 1u) << "its line comes before the loads' lines";
    }
    // The lines that all four cases share, up to the point where the library is opened; the
    // endings differ from there.
    const auto opening = [](const std::string& listValue) {
        return std::vector<std::string>{">>> loading broker modules...",
                                        "==: [broker] module path: ../modules",
                                        "==: [broker] module list: " + listValue,
                                        "------------- loading module [" + listValue + "] -------------",
                                        "",
                                        "==: [" + listValue + "] module configure file: "};
    };
    struct Case {
        const char* why;
        const char* broker;
        const char* listValue;
        std::vector<std::string> ending;
    } cases[] = {
        {"loads", "9999", "probemodule_x",
         {">>> load module last error [0]", "", ">>> load module [probemodule] SUCCEED"}},
        {"the library does not load", "2", "absent_x",
         {">>> load module last error [n]", ">>> load module [absent] errror"}},
        {"no factory object", "3", "nullfactory_x",
         {">>> load module last error [0]", ">>> createBrokerModuleInstance [nullfactory] errror"}},
        {"init fails", "4", "probemodule_x", {">>> load module last error [0]", ">>> [probemodule] init erro"}},
    };
    for (const auto& c : cases) {
        utils::ScopedLogCapture capture(broker::relayLogger());
        // The reply is ignored, since some cases load and others fail; the written lines are what
        // counts.
        login("7", c.broker, "u1");
        std::vector<std::string> written;
        // Filtering on INFO leaves out the ERROR line that a failed login's reply adds.
        for (const auto& line : capture.lines())
            if (line.level == utils::LOG_INFO && line.logger == "KDStdFile")
                written.push_back(std::regex_replace(line.text, std::regex(R"(last error \[[1-9][0-9]*\])"),
                                                     "last error [n]"));
        std::vector<std::string> expected = opening(c.listValue);
        expected.insert(expected.end(), c.ending.begin(), c.ending.end());
        EXPECT_EQ(written, expected) << c.why;
    }
}

TEST_F(OrderRelayTest, AModuleThatThrowsIsAnsweredAndOnlyItsTextIsConverted) {
    startRelay();
    connect();
    const auto throwing = [&](const std::string& broker) {
        // Built field by field, so the GBK bytes go into the record as they are, without a detour
        // through a JSON text.
        bson::BSONObjBuilder request;
        request.append("function", "throwText");
        bson::BSONObjBuilder record;
        record.append("PlatformID", 7);
        record.append("BrokerID", broker);
        record.append("AccountID", "u1");
        record.append("text", kGbkText);
        bson::BSONObjBuilder param;
        param.append("req", record.obj());
        request.append("param", param.obj());
        return trade(request.obj());
    };
    utils::ScopedLogCapture capture(broker::relayLogger());
    // This pair's settings leave the text switch at 0.
    moduleAnswer(login("7", "9999", "u1"));
    EXPECT_EQ(errorOf(throwing("9999")), std::string("exception occurred, ") + kGbkText) << "switch 0: as thrown";
    const auto logged = capture.matching("exception occurred, ");
    // One line from the relay's logger, although the text also went to the client: the log gets
    // the text as thrown, without conversion.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, utils::LOG_ERROR);
    EXPECT_NE(logged[0].text.find(" seq: "), std::string::npos);

    moduleAnswer(login("7", "5", "u1"));  // its settings turn the switch on
    // The same four GBK bytes now arrive as the six UTF-8 bytes, while the relay's prefix in front
    // of them stays as it was.
    EXPECT_EQ(errorOf(throwing("5")), std::string("exception occurred, ") + kUtf8Text);
    // A refusal passes its text as the message part of handleError, which the switch does not
    // touch, so the Chinese text arrives intact.
    EXPECT_EQ(errorOf(trade("order", account("7", "5", "u9"))), "error occurred, 模块未授权 平台号 7 经纪商编号 5")
        << "the relay's own texts are UTF-8 already";
    // The module goes on serving.
    EXPECT_EQ(moduleAnswer(trade("order", account("7", "5", "u1"))).getField("function").str(), "order");
}

// Two pairs are loaded, so closing one client must give one call per module, each with the error
// document and on that module's own loop.
TEST_F(OrderRelayTest, ALostClientIsToldToEveryLoadedModuleOnItsLoop) {
    startRelay();
    connect();
    moduleAnswer(login("7", "9999", "u1"));
    moduleAnswer(login("7", "8888", "u1"));
    // Leaves an item without a module among the pairs; the notification has to pass over it.
    errorOf(login("7", "2", "u1"));  // an item without module is skipped
    utils::ScopedLogCapture capture;
    m_client->close();
    std::vector<std::string> told;
    for (const auto& line : waitFor(capture, "probe onError", 2)) told.push_back(line.text);
    std::sort(told.begin(), told.end());  // the modules' loops run them in any order
    const std::string error = R"({"error":"closed by peer"})";
    EXPECT_EQ(told, (std::vector<std::string>{"probe onError 7_8888 " + error + " on its loop: true",
                                              "probe onError 7_9999 " + error + " on its loop: true"}));
    const auto lost = capture.matching("client lost 127.0.0.1:");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_NE(lost[0].text.find(", error: closed by peer"), std::string::npos) << lost[0].text;
    // Leaves time for a surplus call to show up, so that the count of two below means exactly two
    // and not just two so far.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(capture.matching("probe onError").size(), 2u);
}

TEST_F(OrderRelayTest, AnEventWithoutErrorTextIsLoggedWithAnEmptyOne) {
    startRelay();
    connect();
    moduleAnswer(login("7", "9999", "u1"));
    utils::ScopedLogCapture capture;
    // Calls the handler directly, because a connection closed over the network brings an error
    // text with it.
    EXPECT_NO_THROW(m_relay->onError(bson::BSONObj(), 0, tickhub_test::newConnection()));
    EXPECT_EQ(capture.matching("client lost 127.0.0.1:1, error: ").size(), 1u);
    // The module receives the empty document itself rather than a substitute.
    EXPECT_EQ(waitFor(capture, "probe onError 7_9999 {} on its loop: true").size(), 1u);
}

TEST_F(OrderRelayTest, StatusChangesReachTheModulesAndABadAnswerDoesNotStopTheTicks) {
    startRelay();
    connect();
    moduleAnswer(login("7", "9999", "u1"));
    // Opened after the login, so the change lines of the first tick are not in it.
    utils::ScopedLogCapture capture;
    writeStatus(R"({"SH": 3, "SZ": 1})");
    const std::string pushed = "probe pushData " + broker::statusDocument("SH", 3).jsonString() + " on its loop: true";
    // A tick comes once a second, so the push follows the new file within the waiting time.
    EXPECT_EQ(waitFor(capture, pushed).size(), 1u);
    EXPECT_EQ(capture.matching("market status changed : market = SH").size(), 1u);
    // The quotes matter: a pushed document shows the market in quotes, while the change line
    // writes it bare, so this looks at pushes alone.
    EXPECT_TRUE(capture.matching("\"SZ\"").empty()) << "an unchanged market is not pushed";

    // Stops in the middle of an object, so parsing raises and the tick returns before it touches
    // the list.
    writeStatus("{\"SH\": ");
    const auto bad = waitFor(capture, "market status answer is not a JSON object");
    // Checks for at least one line, not exactly one, since every tick repeats the error while the
    // file stays broken.
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(bad[0].level, utils::LOG_ERROR);
    EXPECT_EQ(m_relay->getStatusList()[0], broker::statusDocument("SH", 3)) << "the old list stays";

    writeStatus(R"({"SH": 2, "SZ": 1})");
    // Status 2 was also the first value, but the last one accepted was 3, so it counts as a change
    // and is pushed. This proves that the ticks went on after the error.
    EXPECT_EQ(waitFor(capture, "probe pushData " + broker::statusDocument("SH", 2).jsonString()).size(), 1u);
    EXPECT_EQ(m_relay->getStatusList()[0], broker::statusDocument("SH", 2));
}

}  // namespace
