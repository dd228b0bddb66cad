// The quote server's three pools: how many threads init starts and what they are called, what
// init logs and registers, and that releasing the server ends every pool thread.
#include "ApiServerFixture.h"
#include "WorkingFolder.h"
#include "ipythonapiserver.h"
#include "processorcount.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/ThreadName.h"

#include <bson/Json.h>
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace tickhub_test {
namespace {

// The system's names of this process's pool threads, sorted (cut to 15 characters, as Linux keeps
// them; the test program's own thread is "tickhub_server_").
bool isPoolThreadName(const std::string& name) {
    for (const char* prefix : {"tickhub_resp_", "tickhub_req_", "tickhub_downloa"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

std::vector<std::string> poolThreadNames() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        utils::FileHelper::open(task.path().string() + "/comm", name);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        if (isPoolThreadName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until the pool threads have named themselves (they do so as they start).
std::vector<std::string> waitForPoolThreads(size_t count) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCallMs);
    std::vector<std::string> names = poolThreadNames();
    while (names.size() < count && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        names = poolThreadNames();
    }
    return names;
}

std::vector<std::string> expectedNames(unsigned perProcessor) {
    std::vector<std::string> names = {"tickhub_downloa"};  // "tickhub_download_0" cut by the system
    for (unsigned i = 0; i < perProcessor; ++i) {
        names.push_back("tickhub_resp_" + std::to_string(i));
        names.push_back("tickhub_req_" + std::to_string(i));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The full name of the thread that runs a job posted on the loop.
std::string nameOnLoop(boost::asio::io_service& loop) {
    std::promise<std::string> name;
    boost::asio::post(loop, [&] { name.set_value(utils::getThreadName()); });
    std::future<std::string> named = name.get_future();
    if (named.wait_for(std::chrono::milliseconds(kCallMs)) != std::future_status::ready) return "(no thread)";
    return named.get();
}

TEST(ServerPools, OneThreadPerReportedProcessorForResponsesAndRequestsAtLeastOneAndOneDownloadThread) {
    WorkingFolder folder;
    for (const unsigned reported : {8u, 0u}) {
        SCOPED_TRACE(reported);
        se::ScopedReportedProcessors processors(reported);
        ASSERT_TRUE(poolThreadNames().empty());
        {
            // An empty RPC server: the pools start, nothing is registered.
            const auto server = boost::make_shared<se::IPythonApiServer>(boost::shared_ptr<net::RPCServer>());
            server->init("hov");
            const std::vector<std::string> expected = expectedNames(std::max(reported, 1u));
            EXPECT_EQ(waitForPoolThreads(expected.size()), expected);
            EXPECT_EQ(nameOnLoop(server->downloadLoop()), "tickhub_download_0");
            EXPECT_EQ(nameOnLoop(server->responseLoop()).rfind("tickhub_resp_", 0), 0u);
            EXPECT_EQ(nameOnLoop(server->requestLoop()).rfind("tickhub_req_", 0), 0u);
        }
        // Released: every pool thread has ended.
        EXPECT_TRUE(poolThreadNames().empty());
    }
}

TEST(ServerPools, InitLogsTheSwitchAndAWarningOnlyWhenTheLoginIsOff) {
    const struct {
        const char* settings;
        const char* line;
        bool warned;
    } cases[] = {
        {"", "IPythonApiServer::set rpc auth=true", false},  // no settings file
        {"[rpc]\nport=0\n", "IPythonApiServer::set rpc auth=true", false},
        {"[rpc]\nauth=1\n", "IPythonApiServer::set rpc auth=true", false},
        {"[rpc]\nauth=off\n", "IPythonApiServer::set rpc auth=true", false},  // not a number: stays on
        {"[rpc]\nauth=0\n", "IPythonApiServer::set rpc auth=false", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        WorkingFolder folder(c.settings);
        utils::ScopedLogCapture log;
        const auto server = boost::make_shared<se::IPythonApiServer>(boost::shared_ptr<net::RPCServer>());
        server->init("hov");
        const std::vector<utils::CapturedLine> info = log.matching("IPythonApiServer::set rpc auth=");
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0].text, c.line);
        EXPECT_EQ(info[0].level, utils::LOG_INFO);
        EXPECT_EQ(server->authEnabled(), !c.warned);
        const std::vector<utils::CapturedLine> warned = log.matching("login by process id is off");
        EXPECT_EQ(warned.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(warned[0].level, utils::LOG_WARN);
        }
    }
}

// A job that throws is dropped and its thread keeps serving the loop.
TEST(ServerPools, AJobThatThrowsLeavesThePoolRunning) {
    WorkingFolder folder;
    const auto server = boost::make_shared<se::IPythonApiServer>(boost::shared_ptr<net::RPCServer>());
    server->init("hov");
    utils::ScopedLogCapture log;
    boost::asio::post(server->downloadLoop(), [] { throw std::runtime_error("broken job"); });
    EXPECT_EQ(nameOnLoop(server->downloadLoop()), "tickhub_download_0");
    const std::vector<utils::CapturedLine> errors = log.matching("broken job");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, utils::LOG_ERROR);
}

class ServerRegistration : public ApiServerFixture {};

// Registered over a real RPC server, the functions answer.
TEST_F(ServerRegistration, InitRegistersTheFunctions) {
    WorkingFolder folder("[rpc]\nauth=0\n");
    startQuoteServer();
    EXPECT_TRUE(sameBytes(call("getTag", bson::BSONObj()),
                          bson::fromjson(R"({"status": 0, "params": {"result": {"tag": "ra3", "version": "1.0"}}})")));
}

// The quote source is empty until set, and a source replaced is let go.
TEST(ServerQuoteSource, SetReplacesAndReleasesTheEarlierSource) {
    const auto server = boost::make_shared<se::IPythonApiServer>(boost::shared_ptr<net::RPCServer>());
    EXPECT_EQ(server->quoteSubscriber(), nullptr);
    // Sources that only own a counter: the server never calls them here.
    const auto first = std::make_shared<int>(1), second = std::make_shared<int>(2);
    server->setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub>(first, nullptr));
    EXPECT_EQ(first.use_count(), 2);
    server->setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub>(second, nullptr));
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 2);
}

}  // namespace
}  // namespace tickhub_test
