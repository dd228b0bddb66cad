// The server information handlers and the installation's folders.
#include "ApiServerFixture.h"
#include "WorkingFolder.h"
#include "datadirs.h"
#include "ipythonapiserver.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>

namespace tickhub_test {
namespace {

using bson::fromjson;

// Makes a server without an RPC server, for calling handlers directly. Callers create their
// WorkingFolder first, since the expected paths lie under it.
boost::shared_ptr<se::IPythonApiServer> serverOfEdition(const std::string& edition) {
    const auto server = boost::make_shared<se::IPythonApiServer>(boost::shared_ptr<net::RPCServer>());
    server->init(edition);
    return server;
}

// A handler that returns false is recorded as a failure, and whatever text it left is still
// returned.
std::string dataDirOf(se::IPythonApiServer& server) {
    std::string result;
    EXPECT_TRUE(server.getDataDir(result, 1, kdservice::ConnectionPtr()));
    return result;
}

// Only the edition "hov", exactly, keeps its data at the install root.
TEST(ServerInfo, DataDirOfEachEdition) {
    WorkingFolder folder;
    // Paths are compared as text, with "/.." left unresolved: for a bin of /t/bin, "hov" must give
    // exactly /t/bin/../datadir. "HOV" and "hov1" rule out a match that ignores case or looks only
    // at the prefix.
    const struct {
        const char* edition;
        std::string dataDir;
    } cases[] = {
        {"hov", folder.bin() + "/../datadir"},
        {"HOV", folder.bin() + "/../userdata_mini/datadir"},
        {"hov1", folder.bin() + "/../userdata_mini/datadir"},
        {"", folder.bin() + "/../userdata_mini/datadir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        const auto server = serverOfEdition(c.edition);
        EXPECT_EQ(dataDirOf(*server), c.dataDir);
    }
    // These two take no server and are checked after each case's server has been released.
    EXPECT_EQ(se::getInstallRoot(), folder.bin() + "/..");
    EXPECT_EQ(se::getUserDataDir(), folder.bin() + "/../userdata_mini");
}

TEST(ServerInfo, TagAndVersionAnswers) {
    WorkingFolder folder;
    const auto server = serverOfEdition("hov");
    bson::BSONObj tag;
    EXPECT_TRUE(server->getTag(tag, 1, kdservice::ConnectionPtr()));
    EXPECT_TRUE(sameBytes(tag, fromjson(R"({"tag": "ra3", "version": "1.0"})")));
    for (const char* version : {"", "1.0", "any other text"}) {
        SCOPED_TRACE(version);
        // Both start with values other than the expected ones, so the test passes only if the
        // handler writes 1 and clears the text.
        int result = 0;
        std::string msg = "left over";
        EXPECT_TRUE(server->checkVersion(version, result, msg, 1, kdservice::ConnectionPtr()));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(msg, "");
    }
}

// A working directory named in Chinese (UTF-8 on Linux) and longer than 260 bytes comes back as
// the system gives it; one that no longer exists gives the empty text.
TEST(ServerInfo, WorkingDirectoryComesBackUnchanged) {
    // Two names of 200 bytes and a slash make 401 bytes, while each single name stays below the
    // usual Linux limit of 255.
    const std::string longName(200, 'x');
    for (const std::string& root : {std::string("行情数据"), longName + "/" + longName}) {
        WorkingFolder folder(std::string(), root);
        SCOPED_TRACE(folder.bin());
        EXPECT_EQ(se::getCurrentDirUtf8(), folder.bin());
        EXPECT_EQ(se::getCurrentDirUtf8(), std::filesystem::current_path().string());
    }
    WorkingFolder folder;
    // The process now stands in a deleted directory. std::filesystem::current_path() would throw
    // here, so the expected values are spelled out: the empty text, and "/.." appended to it for
    // the install root.
    std::filesystem::remove_all(folder.bin());
    EXPECT_EQ(se::getCurrentDirUtf8(), "");
    EXPECT_EQ(se::getInstallRoot(), "/..");
}

class ServerInfoOverRpc : public ApiServerFixture {};

TEST_F(ServerInfoOverRpc, AnswersInTheEnvelopeAndTheEightFunctionsWithoutImplementationRefuse) {
    // With auth=0 the calls need no login first; the Chinese folder name sends a non-ASCII path
    // through the replies.
    WorkingFolder folder("[rpc]\nauth=0\n", "行情数据");
    startQuoteServer("hov");
    const std::string bin = folder.bin();
    // The bin path is spliced into the JSON unescaped, which works only while it holds no quote or
    // backslash. The replies show that results sit under "params" with status 0.
    const struct {
        const char* function;
        std::string reply;
    } cases[] = {
        {"getTag", R"({"status": 0, "params": {"result": {"tag": "ra3", "version": "1.0"}}})"},
        {"checkVersion", R"({"status": 0, "params": {"result": 1, "msg": ""}})"},
        {"getAppBinDir", R"({"status": 0, "params": {"result": ")" + bin + R"("}})"},
        {"getDataDir", R"({"status": 0, "params": {"result": ")" + bin + R"(/../datadir"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // Every function gets the same request, though "version" concerns only checkVersion.
        EXPECT_TRUE(sameBytes(call(c.function, fromjson(R"({"version": "9.9"})")), fromjson(c.reply)));
    }
    const bson::BSONObj refusal = fromjson(R"({"status": 1, "params": {"error": "function not realize", "code": 300000}})");
    for (const char* function : {"requestFromCacheWithoutCompress", "createView", "destoryView", "createFormula",
                                 "destoryFormula", "bindViewFormula", "callFormula", "commonControl"}) {
        SCOPED_TRACE(function);
        EXPECT_TRUE(sameBytes(call(function, fromjson(R"({"viewID": "v1", "param": {}})")), refusal));
    }
    // Checked last, so it covers all the calls above: a refusal is an ordinary reply and must
    // leave the connection open.
    EXPECT_TRUE(client().isConnected());
}

}  // namespace
}  // namespace tickhub_test
