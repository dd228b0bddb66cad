/*
 * Runs the module loader against real shared libraries and a generated Lua script, from reading
 * the module list to creating, initialising and calling a module. A test writes the script with
 * writeConfig, loads a key, and checks the returned item, what findModule keeps and the order of
 * the captured log lines. Tests that talk to a module use startForwarder, which puts a small RPC
 * server in front of ModuleLoader::doRequest and connects a client to it. The working folder is
 * changed for the whole process, so relative paths such as ../modules hold only between SetUp and
 * TearDown.
 */
#include "ModuleLoader.h"

#include "TempFolder.h"
#include "net/RPCClient.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/StringHelper.h"

#include <bson/Json.h>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>

namespace {

using bson::fromjson;
namespace fs = std::filesystem;

constexpr int kCallMs = 20000;  // reached only when something is broken
// The loader asks the script for this key with 1_ in front, which is why writeConfig answers for
// 1_7_9999.
const char* const kKey = "7_9999";

class FakeStatus final : public broker::IStatusSource {
public:
    // Exactly one document, so a module that counts the list reports 1 while the source lives and
    // 0 once it is gone.
    std::vector<bson::BSONObj> getStatusList() const override { return {fromjson(R"({"data": {"push_type": 3}})")}; }
};

// A program's tree in a temporary folder: bin/ (the working folder while a test runs), config/
// with the fixture's config.lua, modules/ with the built module libraries.
class ModuleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_tree.path("bin"));
        fs::create_directories(m_tree.path("config"));
        fs::create_directories(m_tree.path("modules"));
        // Each library is linked under its own file name, so the loader finds it as
        // ../modules/<name>.so and any other name is truly absent.
        for (const std::string file : {KD_DEMOBROKER_FILE, KD_PROBE_FILE, KD_NULLFACTORY_FILE})
            fs::create_symlink(file, fs::path(m_tree.path("modules")) / fs::path(file).filename());
        // Saved before the change, since TearDown has to put the process back for the tests that
        // follow.
        m_previousFolder = fs::current_path();
        fs::current_path(m_tree.path("bin"));
        net::NetSettings settings;
        settings.m_nThreads = 2;
        m_engine.init(settings);
        // Built last: it takes the initialised engine and works with paths relative to bin/.
        m_loader = std::make_unique<broker::ModuleLoader>(m_engine, m_status);
    }
    void TearDown() override {
        m_client.reset();
        // The engine stops before the forwarder and the loader are released, so they are not taken
        // away while it is still serving requests. The folder is restored last, which also leaves
        // the temporary tree before m_tree is destroyed.
        m_engine.stop();
        m_forwarder.reset();
        m_loader.reset();
        fs::current_path(m_previousFolder);
    }

    // config.lua whose getBrokerConfig answers, for 1_7_9999 only, the list value with an empty
    // conf_file and the extra lines, and whose getBrokerModuleConfig answers moduleText.
    void writeConfig(const std::string& listValue, const std::string& extra, const std::string& moduleText = "") {
        // The extra lines follow [server], so a line without a section header of its own lands
        // there: "gbk_2_utf8=1" becomes a [server] value. Lua ends a [[ string at the first ]], so
        // none of the inserted texts may contain that pair.
        m_tree.write("config/config.lua", "function getBrokerConfig(key)\n"
                                          "  if key ~= '1_7_9999' then return '' end\n"
                                          "  return [[\n[broker]\nmodule_path=../modules\n[modules]\nbroker_modules_list=" +
                                              listValue + "\n[" + listValue + "]\nconf_file=\n[server]\ntag=\n" +
                                              extra + "]]\nend\n"
                                                      "function getBrokerModuleConfig(file, key) return [[" +
                                              moduleText + "]] end\n");
    }

    // The texts of the captured lines, in order.
    static std::vector<std::string> texts(const utils::ScopedLogCapture& capture) {
        std::vector<std::string> result;
        for (const auto& line : capture.lines()) result.push_back(line.text);
        return result;
    }
    // Whether the fragments appear in this order, each in a line after the previous one's.
    static ::testing::AssertionResult inOrder(const std::vector<std::string>& lines,
                                              const std::vector<std::string>& fragments) {
        // The index of the first line not yet used. It only moves forward, so lines {"a", "b"}
        // match fragments {"a", "b"} but not {"b", "a"}.
        size_t next = 0;
        for (const auto& fragment : fragments) {
            while (next < lines.size() && lines[next].find(fragment) == std::string::npos) ++next;
            if (next == lines.size()) return ::testing::AssertionFailure() << "no \"" << fragment << "\" in order";
            // Steps past the matched line, so two fragments found in one single line do not count
            // as two matches.
            ++next;
        }
        return ::testing::AssertionSuccess();
    }

    // A server whose function "forward" hands {"function", ...} to the item's module by doRequest,
    // and a client connected to it.
    void startForwarder(const boost::shared_ptr<broker::TModuleItem>& item,
                        const net::RPCClient::PushHandler& pushes = net::RPCClient::PushHandler()) {
        // A null item is possible later: once the item is gone, lock() hands doRequest an empty
        // pointer.
        m_forwarder = m_engine.createRPCServer("", "forwarder");
        // The item is held weakly: a module holds the engine's loop, and an accept the loop still
        // holds at the stop would otherwise keep loop, server and module alive in a ring.
        const boost::weak_ptr<broker::TModuleItem> weakItem = item;
        m_forwarder->getRequestProcessor()->registerFunc(
            "forward", [weakItem](const bson::BSONObj& params, long long seq,
                                  const boost::shared_ptr<net::NetConnection>& connection, const bson::BSONObj&) {
                // The account key is fixed to A1 of the demo accounts; the function's name comes
                // from the request itself.
                broker::ModuleLoader::doRequest(weakItem.lock(), params.getField("function").str(), "7_9999_A1", params,
                                                seq, connection);
                // The empty document is no answer: the reply the client gets is the one sent for
                // seq on this connection.
                return bson::BSONObj();
            });
        // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to
        // return void.
        ASSERT_TRUE(m_forwarder->start(false));
        m_client = std::make_unique<net::RPCClient>();
        // Set before connecting, so that no push can arrive without a handler.
        if (pushes) m_client->setPushHandler(pushes);
        m_client->connect("127.0.0.1", m_forwarder->getPort());
    }
    bson::BSONObj forward(const std::string& json) { return m_client->call("forward", fromjson(json), kCallMs); }

    TempFolder m_tree;
    fs::path m_previousFolder;
    // Declared before the loader, the forwarder and the client, so it outlives them even if
    // TearDown did not release them.
    net::RPCEngine m_engine;
    // The test side's owning pointer; resetting it ends the source while the loader and its
    // modules live on.
    boost::shared_ptr<FakeStatus> m_status = boost::make_shared<FakeStatus>();
    std::unique_ptr<broker::ModuleLoader> m_loader;
    boost::shared_ptr<net::RPCServer> m_forwarder;
    std::unique_ptr<net::RPCClient> m_client;
};

// One account with funds of 1000, just enough for a volume of 100 at a price of 10.
const char* const kDemoAccounts = "[demobroker]\naccounts=A1\n[account_A1]\npassword=pw\nfunds=1000\n";

TEST_F(ModuleLoaderTest, TheDemoBrokerLoadsWithTheCallsInOrderAndIsKeptForLaterLoads) {
    writeConfig("demobroker_futures", kDemoAccounts);
    // Has to exist before the load, or the first lines of the expected sequence would be missed.
    utils::ScopedLogCapture capture(g_KDStdLogger);
    const auto item = m_loader->loadModule(kKey);
    ASSERT_TRUE(item && item->module);
    const std::vector<std::string> lines = texts(capture);
    EXPECT_TRUE(inOrder(lines, {">>> loading broker modules...", "==: [broker] module path: ../modules",
                                "==: [broker] module list: demobroker_futures",
                                "==: [broker] module configure file: ", ">>> load module last error 0",
                                "demobroker: created", "demobroker: setRPCEngine",
                                "demobroker: init with [common] mode=2, [connection] gbk_2_utf8=0",
                                "demobroker: setRPCServer on 127.0.0.1:", ">>> load module demobroker SUCCEED"}));
    // Init ran before the program's inline setters, setRPCServer after both.
    std::smatch port;
    std::string serverLine;
    for (const auto& line : lines)
        if (line.find("demobroker: setRPCServer") != std::string::npos) serverLine = line;
    EXPECT_NE(serverLine.find("loop set, status getter set"), std::string::npos) << serverLine;
    // The module's server has its own port, known to the test only from this log line.
    ASSERT_TRUE(std::regex_search(serverLine, port, std::regex("127\\.0\\.0\\.1:([0-9]+)")));
    // The module server listens on the loopback interface.
    net::RPCClient client;
    client.connect("127.0.0.1", static_cast<unsigned short>(std::stoi(port[1])));
    EXPECT_TRUE(client.isConnected());

    // Later loads read no script: a broken one changes nothing.
    m_tree.write("config/config.lua", "this is not Lua");
    capture.clear();
    // Comparing the pointers shows that the very same item comes back and no second module was
    // created.
    EXPECT_EQ(m_loader->loadModule(kKey), item);
    EXPECT_EQ(m_loader->findModule(kKey), item);
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().text;
}

// The relay's loader: any library name is tried, [common] is left alone, and a failed key keeps
// an item without module until a load succeeds. (Its lines: the relay's tests.)
TEST_F(ModuleLoaderTest, TheRelayOptionsChangeOnlyWhatTheyName) {
    broker::LoaderOptions options;
    options.refuseDisabledLibrary = false;
    options.writeCommonMode = false;
    options.keepFailedItem = true;
    // A second loader beside the fixture's: the options are given at construction, and the
    // fixture's loader has the defaults.
    broker::ModuleLoader loader(m_engine, m_status, options);
    utils::ScopedLogCapture capture(g_KDStdLogger);

    writeConfig("RiDizizi_x", "");
    std::string failure;
    EXPECT_FALSE(loader.loadModule(kKey, &failure));
    // The tree has no library of that name, so the load fails while opening it and not through a
    // refusal by name.
    EXPECT_EQ(failure, "failed to load module lib dynamically") << "the disabled name is tried like any other";
    const auto failed = loader.findModule(kKey);
    ASSERT_TRUE(failed);
    // With keepFailedItem a found item does not mean a usable module, so callers must check module
    // too. loadedModules leaves such items out.
    EXPECT_FALSE(failed->module);
    EXPECT_TRUE(loader.loadedModules().empty());
    EXPECT_TRUE(inOrder(texts(capture), {">>> load module RiDizizi errror"}));

    writeConfig("demobroker_futures", kDemoAccounts);
    // Opened on top of the first capture to see the second load alone. The outer one goes on
    // receiving lines, as its SUCCEED check below shows.
    utils::ScopedLogCapture moduleLines(g_KDStdLogger);
    // The kept failed item does not stop a new attempt: the script is read again and the loaded
    // item takes the key.
    const auto item = loader.loadModule(kKey, &failure);
    ASSERT_TRUE(item && item->module);
    EXPECT_EQ(item->loop, m_engine.getIoServicePtr());
    EXPECT_EQ(loader.findModule(kKey), item);
    ASSERT_EQ(loader.loadedModules().size(), 1u);
    EXPECT_EQ(loader.loadedModules()[0].first, kKey);
    // The mode is empty here, whereas a loader with default options gives the module mode=2.
    EXPECT_TRUE(inOrder(texts(moduleLines), {"demobroker: init with [common] mode=, [connection] gbk_2_utf8=0"}));
    EXPECT_TRUE(inOrder(texts(capture), {">>> load module demobroker SUCCEED"}));
}

TEST_F(ModuleLoaderTest, FailedLoadsLeaveAnEmptyEntryWithTheirLogLines) {
    struct Case {
        // The part before the first underscore picks the library. Without an underscore the name
        // stays empty, so "demobroker" alone tries ../modules/.so and fails although that library
        // exists.
        const char* listValue;
        std::vector<std::string> lines;  // in order; the last is the last line of the load
        const char* absent;              // a line that must not appear
    } cases[] = {
        {"RiDizizi_x", {"==: [broker] module configure file: ", ">>> disabled load module RiDizizi"},
         ">>> load module last error"},
        // "_" after the first part only names the section: the library of the first part loads.
        {"nullfactory_RiDizizi", {">>> load module last error 0", ">>> createBrokerModuleInstance nullfactory errror"},
         "disabled"},
        {"demobroker", {">>> load module last error ", ">>> load module ../modules/.so: ", ">>> load module  errror"},
         "SUCCEED"},
        {"absent_x", {">>> load module ../modules/absent.so: ", ">>> load module absent errror"}, "SUCCEED"},
        {"probemodule_x", {">>> probemodule init error", "probe destroyed"}, "SUCCEED"},
    };
    for (const auto& c : cases) {
        // init=0 makes the probe module's init fail; the other cases end before any module is
        // initialised.
        writeConfig(c.listValue, "[probe]\ninit=0\n");
        utils::ScopedLogCapture capture(g_KDStdLogger);
        // The cases share one loader and one key, so each also shows that the failure before it
        // does not block a new attempt.
        EXPECT_FALSE(m_loader->loadModule(kKey)) << c.listValue;
        const std::vector<std::string> lines = texts(capture);
        EXPECT_TRUE(inOrder(lines, c.lines)) << c.listValue;
        ASSERT_FALSE(lines.empty());
        // The last expected fragment must also be in the final line, so nothing may be logged
        // after it.
        EXPECT_NE(lines.back().find(c.lines.back()), std::string::npos) << c.listValue << ": " << lines.back();
        // With a single fragment inOrder only asks whether some line contains it, so the negation
        // means that no line does.
        EXPECT_FALSE(inOrder(lines, {c.absent})) << c.listValue;
        // By default a failed key gives no item at all, unlike the kept item of the relay options.
        EXPECT_FALSE(m_loader->findModule(kKey)) << c.listValue;
    }
    // A key the script does not know: the path and the list print empty.
    utils::ScopedLogCapture capture(g_KDStdLogger);
    // The script answers an empty text for this key, so no module path or list can be read.
    EXPECT_FALSE(m_loader->loadModule("7_1"));
    EXPECT_TRUE(inOrder(texts(capture), {"==: [broker] module path: ", "==: [broker] module list: "}));
    EXPECT_FALSE(m_loader->findModule("7_2")) << "never loaded";
}

TEST_F(ModuleLoaderTest, AModuleWhoseInitFailsIsDestroyedAndTheNextLoadTriesAgain) {
    writeConfig("demobroker_futures", "");  // no accounts: the demo broker refuses to start
    {
        utils::ScopedLogCapture capture(g_KDStdLogger);
        EXPECT_FALSE(m_loader->loadModule(kKey));
        EXPECT_TRUE(inOrder(texts(capture), {"demobroker: no accounts", ">>> demobroker init error",
                                             "demobroker: destroyed"}));
        // A failed init ends the load: the module is destroyed without ever being given a server.
        EXPECT_FALSE(inOrder(texts(capture), {"demobroker: setRPCServer"}));
    }
    EXPECT_FALSE(m_loader->findModule(kKey));
    writeConfig("demobroker_futures", kDemoAccounts);
    // The empty entry is not final: with accounts in the script the same key now loads.
    const auto item = m_loader->loadModule(kKey);
    ASSERT_TRUE(item);
    EXPECT_EQ(m_loader->findModule(kKey), item);
}

TEST_F(ModuleLoaderTest, TheModuleConfigurationComesFromItsFileWhenOneIsNamed) {
    // The accounts are passed only as the module text, so the "1 account(s)" line proves that the
    // separate configuration was used.
    writeConfig("demobroker_futures", "gbk_2_utf8=1\n", std::string(kDemoAccounts));
    // conf_file names a file: replace the empty value written by writeConfig.
    std::string script;
    ASSERT_TRUE(utils::FileHelper::open(m_tree.path("config/config.lua"), script));
    // Only the line with an empty value matches. No demo.ini is needed on disk, because the
    // script's getBrokerModuleConfig answers the same text whatever file it is asked for.
    script = std::regex_replace(script, std::regex("conf_file=\n"), "conf_file=demo.ini\n");
    // gbk_2_utf8 lies in [server] here, so [broker] lacks it: the module sees 0.
    m_tree.write("config/config.lua", script);
    utils::ScopedLogCapture capture(g_KDStdLogger);
    ASSERT_TRUE(m_loader->loadModule(kKey));
    EXPECT_TRUE(inOrder(texts(capture), {"==: [broker] module configure file: demo.ini",
                                         "demobroker: init with [common] mode=2, [connection] gbk_2_utf8=0",
                                         "demobroker: 1 account(s)"}));
}

TEST_F(ModuleLoaderTest, TheStatusGetterAnswersNothingOnceItsSourceIsGone) {
    writeConfig("probemodule_x", "");
    const auto item = m_loader->loadModule(kKey);
    ASSERT_TRUE(item);
    startForwarder(item);
    EXPECT_EQ(forward(R"({"function": "status"})").getField("params").Obj().getField("count").numberInt(), 1);
    // Drops the source while module and forwarder keep running. The count falls to 0, so neither
    // the loader nor the module keeps the source alive.
    m_status.reset();
    EXPECT_EQ(forward(R"({"function": "status"})").getField("params").Obj().getField("count").numberInt(), 0);
}

TEST_F(ModuleLoaderTest, AModuleThatThrowsIsAnsweredWithAnErrorReplyAndServesLaterRequests) {
    writeConfig("probemodule_x", "");
    const auto item = m_loader->loadModule(kKey);
    ASSERT_TRUE(item);
    startForwarder(item);
    // Starts after the load, so only lines caused by the requests are counted.
    utils::ScopedLogCapture capture(g_KDStdLogger);
    const bson::BSONObj reply = forward(R"({"function": "throw"})");
    EXPECT_EQ(reply.getField("status").numberInt(), 1);
    // The exception does not reach the client as a timeout: its text comes back in an ordinary
    // reply with status 1, behind a fixed prefix.
    EXPECT_EQ(reply.getField("params").Obj().getField("error").str(), "broker module error: probe failure");
    const auto errors = capture.matching("threw: probe failure");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, utils::LOG_ERROR);
    // Sent on the same connection, to show that the exception cost neither the connection nor the
    // module.
    EXPECT_EQ(forward(R"({"function": "echo"})").getField("params").Obj().getField("function").str(), "echo");
}

TEST_F(ModuleLoaderTest, TheDemoBrokerTradesForALoggedInConnectionAndPushesItsFills) {
    writeConfig("demobroker_futures", std::string(kDemoAccounts) + "fill_delay_ms=0\n");
    const auto item = m_loader->loadModule(kKey);
    ASSERT_TRUE(item);
    // The push handler runs on another thread than the test, so the list is touched only under
    // this lock.
    std::mutex lock;
    std::condition_variable pushed;
    std::vector<bson::BSONObj> pushes;
    startForwarder(item, [&](const bson::BSONObj& push, long long, unsigned char) {
        std::lock_guard<std::mutex> guard(lock);
        pushes.push_back(push);  // documents share their bytes
        pushed.notify_all();
    });
    // Expects a refused request: checks for status 1 and returns the error text, so each refusal
    // below fits on one line.
    const auto error = [](const bson::BSONObj& reply) {
        EXPECT_EQ(reply.getField("status").numberInt(), 1) << reply.jsonString();
        return reply.getField("params").Obj().getField("error").str();
    };
    // %V stands for the volume, which is sent as a 64-bit number and is the only part that changes
    // between the orders.
    const char* const order = R"({"function": "order", "AccountID": "A1", "InstrumentID": "rb2410",
        "ExchangeID": "SF", "Direction": 48, "Price": 10.0, "Volume": {"$numberLong": "%V"}, "OrderRef": "5"})";
    const auto orderOf = [&](const char* volume) {
        return forward(std::regex_replace(order, std::regex("%V"), volume));
    };
    // The order of these steps matters: this refusal can only be seen before the login below
    // succeeds on the connection.
    EXPECT_EQ(error(orderOf("1")), "account A1 is not logged in on this connection");
    EXPECT_EQ(error(forward(R"({"function": "login", "userName": "A1", "password": "no"})")),
              "unknown account or wrong password");
    EXPECT_EQ(forward(R"({"function": "login", "userName": "A1", "password": "pw"})").getField("status").numberInt(),
              0);
    EXPECT_EQ(error(orderOf("0")), "volume must be greater than 0");
    // 101 at a price of 10 costs 1010, more than the 1000 available. The next order of 100 costs
    // exactly 1000 and is accepted, so the limit itself is allowed.
    EXPECT_EQ(error(orderOf("101")), "not enough funds");
    const bson::BSONObj accepted = orderOf("100");
    ASSERT_EQ(accepted.getField("status").numberInt(), 0) << accepted.jsonString();
    // The refused orders used up no number: the first accepted one gets 1.
    EXPECT_EQ(accepted.getField("params").Obj().getField("OrderSysID").str(), "1");
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is tested before waiting, so a fill that was pushed before this point is
        // not missed.
        ASSERT_TRUE(pushed.wait_for(guard, std::chrono::milliseconds(kCallMs), [&] { return !pushes.empty(); }));
        EXPECT_EQ(pushes[0].getField("method").str(), "onDeal");
        EXPECT_EQ(pushes[0].getField("params").Obj().getField("TradeVolume").numberLong(), 100);
    }
    // Asked only after the fill has been pushed; until then the order might still be open and the
    // answer different.
    EXPECT_EQ(error(forward(R"({"function": "cancel", "AccountID": "A1", "OrderSysID": "1"})")),
              "order 1 has finished");
    // The relay's form of a query: the query record as it is.
    const bson::BSONObj positions =
        forward(R"({"function": "queryData", "m_nDataType": 16281, "account": {"m_strAccountID": "A1"}})");
    // The position equals the filled volume, and the account A1 was taken from the nested account
    // document.
    EXPECT_EQ(positions.getField("params").Obj().jsonString(),
              fromjson(R"({"content": [{"InstrumentID": "rb2410", "Volume": {"$numberLong": "100"}}]})").jsonString());
    // 1000 minus 100 times 10 leaves nothing.
    EXPECT_EQ(forward(R"({"function": "queryAccount", "AccountID": "A1"})")
                  .getField("params").Obj().getField("Funds").numberDouble(), 0);
    // Called on the module directly, not through the forwarder, and still delivered to the
    // logged-in connection.
    item->module->pushData(fromjson(R"({"data": {"push_type": 3}})"));
    std::unique_lock<std::mutex> guard(lock);
    // The deal is entry 0 and stays in the list, so the second push is awaited as a size of 2.
    ASSERT_TRUE(pushed.wait_for(guard, std::chrono::milliseconds(kCallMs), [&] { return pushes.size() == 2; }));
    EXPECT_EQ(pushes[1].getField("method").str(), "pushData");
}

TEST_F(ModuleLoaderTest, ModuleNamesAreTheFirstOfAtLeastTwoParts) {
    struct Case {
        const char* listValue;
        const char* name;
    } cases[] = {{"demobroker_futures", "demobroker"}, {"a_b_c", "a"}, {"_x", ""}, {"plain", "kept"}, {"", "kept"}};
    for (const auto& c : cases) {
        // A marker that shows whether the function wrote to the name. "_x" sets it to an empty
        // first part, while "plain" and the empty text have no second part and leave it as it was.
        std::string name = "kept";
        broker::ModuleLoader::getModuleName(name, c.listValue);
        EXPECT_EQ(name, c.name) << c.listValue;
    }
}

}  // namespace
