// General files a script asks the host for: the answer reaches the script's callback on the work
// thread, in the output of the strategy that asked, and the callback is released there whichever
// host thread lets the request go. Also the whole road through createStrategon and the host
// stand-in's files.
#include "GeneralFiles.h"
#include "SampleQuoteSub.h"
#include "SampleSeries.h"
#include "SampleStrategyRun.h"
#include "enginelog.h"
#include "enginetest.h"
#include "loadedstrategies.h"
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaEnv.h"
#include "python/pythoniowrapper.h"
#include "python/strategon.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/stl.h>  // the lists of the expressions

#include <boost/make_shared.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

#define GENERAL_FILE_TEST KD_ENGINE_SUITE(GeneralFile)

namespace {

using Reply = se::FormulaEnv::GeneralFileReply;
using Text = boost::shared_ptr<std::string>;

// note records each answer with whether it came on the work thread; Mortal instances note the
// thread they die on; Raising raises.
const char* const kScript = R"(
import threading
WORK = threading.get_ident()
seen = []
deaths = []
def call(C, f, *args):
    return f(*args)
def note(data, status, error):
    seen.append('%r %d %r %s' % (data, status, error, threading.get_ident() == WORK))
def shout(data, status, error):
    print('answer of %s' % data)
class Mortal:
    def __call__(self, data, status, error):
        note(data, status, error)
    def __del__(self):
        deaths.append(threading.get_ident() == WORK)
def raising(data, status, error):
    raise ValueError('callback fails')
)";

// The host's hook as a test drives it: it keeps every request and its reply until the test takes them.
class HeldRequests {
public:
    HeldRequests() {
        se::FormulaEnv::s_requestGeneralFileFunc = [this](const std::string& request, const Reply& reply) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_requests.emplace_back(request, reply);
        };
    }
    ~HeldRequests() { se::FormulaEnv::s_requestGeneralFileFunc.clear(); }

    std::vector<std::pair<std::string, Reply>> take() {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_requests, {});
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<std::string, Reply>> m_requests;
};

// Answers the reply on a host thread of its own, which then drops it.
void answerOnHostThread(Reply reply, Text data, int status, Text error) {
    std::thread([&] {
        reply(data, status, error);
        reply.clear();
    }).join();
}

Text text(const std::string& value) { return boost::make_shared<std::string>(value); }

// The output each strategy delivered, by request id. The strategies' callbacks share its state, so
// that output they flush after the test is received too.
class OutputByRequest {
public:
    void attach(se::Strategon& strategy) {
        strategy.registerStdIOCallback([state = m_state](std::shared_ptr<se::RPCStdOutPutData> data) {
            std::lock_guard<std::mutex> lock(state->lock);
            state->output[data->m_strRequestId] += data->m_strText;
        });
    }
    std::string of(const std::string& requestId) {
        std::lock_guard<std::mutex> lock(m_state->lock);
        return m_state->output[requestId];
    }

private:
    struct State {
        std::mutex lock;
        std::map<std::string, std::string> output;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class GENERAL_FILE_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    void SetUp() override {
        m_previousQuotes = se::DataRequest::getIQuoteSub();
        se::DataRequest::setIQuoteSub(m_quotes);
    }
    void TearDown() override { se::DataRequest::setIQuoteSub(m_previousQuotes); }

    std::shared_ptr<se::Strategon> load(const std::string& requestId) {
        return m_strategies.load(testRunParam(requestId), kScript, m_quotes);
    }
    static std::vector<std::string> seen(se::Strategon& strategy) {
        return evalInScript<std::vector<std::string>>(strategy, "seen");
    }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    std::shared_ptr<quoter::IQuoteSub> m_previousQuotes;
    LoadedStrategies m_strategies;
};

TEST_F(GENERAL_FILE_TEST, TheAnswerReachesTheCallbackOnTheWorkThread) {
    const std::shared_ptr<se::Strategon> strategy = load("general_file_1");
    HeldRequests host;
    struct Case {
        Text data;
        int status;
        Text error;
        std::string seen;
        bool logged;  // the failure line
    };
    const Case cases[] = {
        {text("line 1\n\xe7\xac\xac 2"), 0, nullptr, "'line 1\\n\xe7\xac\xac 2' 0 '' True", false},
        {nullptr, -1, text("E"), "'' -1 'E' True", true},
        {nullptr, -2, nullptr, "'' -2 '' True", true},
        {text(""), 0, text("note"), "'' 0 'note' True", false},
    };
    for (const Case& c : cases) {
        utils::ScopedLogCapture log(se::engineLogger());
        EXPECT_EQ(evalInScript<std::string>(*strategy, "repr(call(C, request_general_file_c, 'notice.txt', note))"),
                  "None");
        auto requests = host.take();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].first, "notice.txt");
        answerOnHostThread(std::move(requests[0].second), c.data, c.status, c.error);
        ASSERT_TRUE(eventually([&] { return !seen(*strategy).empty(); })) << c.seen;
        EXPECT_EQ(seen(*strategy), std::vector<std::string>{c.seen});
        execInScript(*strategy, "seen.clear()");
        const std::string line = "requestGeneralFile failed, status:" + std::to_string(c.status) +
                                 ", error:" + (c.error ? *c.error : std::string());
        EXPECT_EQ(log.matching(line).size(), c.logged ? 1u : 0u) << line;
        EXPECT_EQ(log.matching("requestGeneralFile req:notice.txt").size(), 1u);
    }
}

TEST_F(GENERAL_FILE_TEST, AFailingCallbackIsLoggedAndTheNextRequestWorks) {
    const std::shared_ptr<se::Strategon> strategy = load("general_file_2");
    HeldRequests host;
    utils::ScopedLogCapture log(se::engineLogger());
    const char* const failing[] = {
        "call(C, request_general_file_c, 'a', raising)",
        "call(C, request_general_file_c, 'b', None)",
        "call(C, request_general_file_c, 'c', note)",  // answered with a text that is not UTF-8
    };
    for (const char* request : failing) execInScript(*strategy, request);
    auto requests = host.take();
    ASSERT_EQ(requests.size(), 3u);
    answerOnHostThread(std::move(requests[0].second), text("x"), 0, nullptr);
    answerOnHostThread(std::move(requests[1].second), text("x"), 0, nullptr);
    answerOnHostThread(std::move(requests[2].second), text("\xff\xfe"), 0, nullptr);
    drainLoop(g_workLoop);
    const auto warned = log.matching("requestGeneralFile callback failed, unexcepted");
    ASSERT_EQ(warned.size(), 3u);
    EXPECT_EQ(warned[0].level, utils::LOG_WARN);
    EXPECT_TRUE(seen(*strategy).empty());

    execInScript(*strategy, "call(C, request_general_file_c, 'd', note)");
    requests = host.take();
    ASSERT_EQ(requests.size(), 1u);
    answerOnHostThread(std::move(requests[0].second), text("fine"), 0, nullptr);
    EXPECT_TRUE(eventually([&] { return seen(*strategy) == std::vector<std::string>{"'fine' 0 '' True"}; }));
}

TEST_F(GENERAL_FILE_TEST, WithoutTheHostsHookNothingIsAskedAndNoAnswerComes) {
    const std::shared_ptr<se::Strategon> strategy = load("general_file_3");
    se::FormulaEnv::s_requestGeneralFileFunc.clear();
    EXPECT_EQ(evalInScript<std::string>(*strategy, "repr(call(C, request_general_file_c, 'notice.txt', Mortal()))"),
              "None");
    drainLoop(g_workLoop);
    EXPECT_TRUE(seen(*strategy).empty());
    EXPECT_EQ(evalInScript<std::vector<bool>>(*strategy, "deaths"), std::vector<bool>{true}) << "dropped at once";
}

// The callback lives while the host holds the reply, and goes on the work thread when the host's
// last copy goes on a thread of the host: unanswered, or after the answer.
TEST_F(GENERAL_FILE_TEST, TheCallbackIsReleasedOnTheWorkThreadWhicheverThreadDropsTheReply) {
    const std::shared_ptr<se::Strategon> strategy = load("general_file_4");
    HeldRequests host;
    execInScript(*strategy, "call(C, request_general_file_c, 'a', Mortal())\n"
                            "call(C, request_general_file_c, 'b', Mortal())");
    auto requests = host.take();
    ASSERT_EQ(requests.size(), 2u);
    Reply copy = requests[0].second;  // a second copy of the host's
    drainLoop(g_workLoop);
    EXPECT_TRUE(evalInScript<std::vector<bool>>(*strategy, "deaths").empty()) << "alive while the host holds it";

    std::thread([&] { requests[0].second.clear(); }).join();
    drainLoop(g_workLoop);
    EXPECT_TRUE(evalInScript<std::vector<bool>>(*strategy, "deaths").empty()) << "the host still holds a copy";
    {
        LoopHold hold(g_workLoop);  // the work thread busy: the host thread must not wait for it
        std::thread([&] { copy.clear(); }).join();
    }
    answerOnHostThread(std::move(requests[1].second), text("b"), 0, nullptr);
    EXPECT_TRUE(eventually([&] { return evalInScript<std::vector<bool>>(*strategy, "deaths").size() == 2; }));
    EXPECT_EQ(evalInScript<std::vector<bool>>(*strategy, "deaths"), (std::vector<bool>{true, true}));
    EXPECT_EQ(seen(*strategy), std::vector<std::string>{"'b' 0 '' True"});
}

// What the callback prints goes to the strategy that asked, wherever the shared output points when
// the answer comes; a request made outside every strategy leaves the output where it points.
TEST_F(GENERAL_FILE_TEST, TheCallbacksOutputGoesToTheStrategyThatAsked) {
    const std::shared_ptr<se::Strategon> asking = load("general_file_5");
    const std::shared_ptr<se::Strategon> other = load("general_file_6");
    OutputByRequest output;
    output.attach(*asking);
    output.attach(*other);
    HeldRequests host;
    execInScript(*asking, "call(C, request_general_file_c, 'a', shout)");
    onWork([&] {
        py::dict scope;  // no frame of any strategy
        scope["__builtins__"] = py::module_::import("builtins");
        scope["request_general_file_c"] = py::module_::import("__main__").attr("request_general_file_c");
        scope["shout"] = se::StrategonTestAccess(*asking).module().get().attr("shout");
        py::exec("request_general_file_c('b', shout)", scope);
        se::PythonIOWrapper::instance().setTarget(other->outputTarget());
    });
    auto requests = host.take();
    ASSERT_EQ(requests.size(), 2u);
    // The request of no strategy first, while the output still points at the other strategy.
    answerOnHostThread(std::move(requests[1].second), text("nobody"), 0, nullptr);
    answerOnHostThread(std::move(requests[0].second), text("the asking strategy"), 0, nullptr);
    EXPECT_TRUE(eventually([&] { return output.of("general_file_5") == "answer of the asking strategy\n"; }))
        << output.of("general_file_5");
    EXPECT_TRUE(eventually([&] { return output.of("general_file_6") == "answer of nobody\n"; }))
        << output.of("general_file_6");
}

// The whole road: the sample strategy, run through createStrategon on the sample quotes, asks the
// host stand-in for the sample notice and for a name outside its folder in init; each answer comes
// on the host's own thread and its callback prints into the strategy's output.
TEST_F(GENERAL_FILE_TEST, SampleStrategyPrintsTheNoticesFirstLineAndTheRefusal) {
    const host::SampleFolder samples = host::readSampleFolder(KD_TEST_SAMPLES_DIR);
    ASSERT_TRUE(samples.errors.empty()) << samples.errors.front();
    auto quotes = std::make_shared<host::SampleQuoteSub>(samples.series, std::chrono::milliseconds(0));
    se::DataRequest::setIQuoteSub(quotes);
    host::GeneralFiles::install(std::make_shared<host::GeneralFiles>(std::string(KD_TEST_SAMPLES_DIR) + "/files"));
    se::RPCFormulaParam param = testRunParam("general_file_sample");
    param.m_strFilePath = std::string(KD_TEST_SAMPLES_DIR) + "/strategies/general_file.py";
    host::SampleStrategyRun run(createTestStrategy(param), quotes, nullptr);
    std::string error;
    ASSERT_TRUE(run.start(error)) << error;
    EXPECT_TRUE(run.waitForOutput({"general_file: done\n"}, std::chrono::seconds(60))) << run.output();
    EXPECT_TRUE(run.stop(std::chrono::seconds(30), error)) << error;
    host::GeneralFiles::uninstall();
    std::istringstream lines(run.output());
    std::string printed;
    // The run's own notices join the output without line ends: a line is taken from the prefix on.
    for (std::string line; std::getline(lines, line);) {
        const size_t prefix = line.find("general_file: ");
        if (prefix != std::string::npos) printed += line.substr(prefix) + "\n";
    }
    EXPECT_EQ(printed,
              "general_file: first line: sample notice: trading hours 09:30-11:30 and 13:00-15:00\n"
              "general_file: ../x status -1 error invalid file name\n"
              "general_file: done\n")
        << run.output();
}

}  // namespace
