// The engine's entry points in a test process, against a temporary runtime tree. initEnv sets up
// one interpreter per process: the cases of ENGINE_TEST share one engine, and each case of
// STARTUP_DEATH_TEST brings its own engine up in a child process.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "motorlib/DataRequest.h"
#include "motorlib/RPCFormulaParam.h"
#include "python/pythoncachedata.h"
#include "pythonenv.h"
#include "runtimetree.h"
#include "utils/LogCapture.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <boost/filesystem.hpp>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

#define ENGINE_TEST KD_ENGINE_SUITE()
#define STARTUP_DEATH_TEST KD_ENGINE_SUITE(StartupDeathTest)

namespace {

const std::string kHome = KD_TEST_PYTHON_HOME;
const std::string kVersion = std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION);
const std::string kStdlib = kHome + "/lib/python" + kVersion;

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The start-up environment the stop path relies on, plus a record of the streams the script saw.
const char* const kStartupScript = R"(import sys

class ForceInterrupt(BaseException):
    pass

seen_streams = (type(sys.stdout).__name__, type(sys.stderr).__name__)
print("written before any strategy runs")
)";

// str() of a Python expression evaluated in __main__ on the work thread.
std::string evalOnWorkThread(const std::string& expression) {
    // A Python error becomes its text here: the exception could not be described on the test's
    // thread, which cannot take the interpreter lock from the work thread.
    return se::runOnLoop<std::string>(g_workLoop, [expression] {
        try {
            py::object scope = py::module_::import("__main__").attr("__dict__");
            return py::str(py::eval(expression, scope)).cast<std::string>();
        } catch (const py::error_already_set& error) {
            return std::string("Python error: ") + error.what();
        }
    });
}

std::string pyQuoted(const std::string& text) { return "'" + text + "'"; }

std::vector<std::string> textsAt(const std::vector<utils::CapturedLine>& lines, int level) {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.level == level) found.push_back(line.text);
    return found;
}

// The engine's four loops with the names of their threads.
struct NamedLoop {
    boost::asio::io_service* loop;
    std::string name;
};

const std::vector<NamedLoop>& engineLoops() {
    static const std::vector<NamedLoop> loops = {{&g_workLoop, "python_work_thread"},
                                                 {&g_tradeLoop, "python_trade_thread"},
                                                 {&g_callbackLoop, "python_callback_thread"},
                                                 {&g_outputLoop, "python_output_thread"}};
    return loops;
}

// Threads of this process whose OS name is the given one.
int threadsNamed(const std::string& osName) {
    int count = 0;
    for (const auto& task : boost::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream((task.path() / "comm").string()), comm);
        if (comm == osName) ++count;
    }
    return count;
}

// The process's engine, as every suite of the program finds it (enginetest.h).
class ENGINE_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    const std::vector<utils::CapturedLine>& startupLines() const { return engineStartup().lines; }
};

TEST_F(ENGINE_TEST, InterpreterOfThisBuildIsReady) {
    EXPECT_EQ(engineStartup().result, 0);
    EXPECT_EQ(evalOnWorkThread("__import__('sys').version.split('.')[0] + '.' + __import__('sys').version.split('.')[1]"),
              kVersion);
    EXPECT_EQ(evalOnWorkThread("__import__('os').__file__.startswith(" + pyQuoted(kStdlib + "/") + ")"), "True");
}

// The two refused calls after the first leave its home in force, as the interpreter's standard
// library shows.
TEST_F(ENGINE_TEST, EmptyRuntimePathIsRefusedAndKeepsTheConfiguration) {
    EXPECT_EQ(textsAt(startupLines(), utils::LOG_ERROR),
              (std::vector<std::string>{"set Python Runtime Home Path == empty", "set Python Runtime Home Path == empty"}));
    const auto infos = textsAt(startupLines(), utils::LOG_INFO);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.front(), "set Python Runtime Home:" + kHome + ", err:Success");
    EXPECT_EQ(evalOnWorkThread("__import__('os').__file__.startswith(" + pyQuoted(kStdlib + "/") + ")"), "True");
}

TEST_F(ENGINE_TEST, MachinePythonSettingsDoNotReachTheInterpreter) {
    EXPECT_EQ(evalOnWorkThread(pyQuoted(engineStartup().strayPythonPath) + " in __import__('sys').path"), "False");
    EXPECT_EQ(evalOnWorkThread("__import__('sys').flags.ignore_environment"), "1");
    EXPECT_EQ(evalOnWorkThread("__import__('sys').flags.no_user_site"), "1");
    EXPECT_EQ(evalOnWorkThread("__import__('sys').flags.isolated"), "1");
}

#if PY_VERSION_HEX < 0x03080000
TEST_F(ENGINE_TEST, ModulePathBeginsWithTheHomeFolders) {
    const std::string expected = "[" + pyQuoted(kStdlib) + ", " + pyQuoted(kStdlib + "/lib-dynload") + ", " +
                                 pyQuoted(kStdlib + "/site-packages") + ", " +
                                 pyQuoted(kHome + "/lib/python" + std::to_string(PY_MAJOR_VERSION) +
                                          std::to_string(PY_MINOR_VERSION) + ".zip") +
                                 "]";
    EXPECT_EQ(evalOnWorkThread("__import__('sys').path[:4]"), expected);
}
#endif

// After initEnv only the 3.6 build still applies a runtime folder: to the running interpreter's
// module path, where the interpreter lock is held.
TEST_F(ENGINE_TEST, RuntimePathAfterInitEnvReachesOnlyThe36ModulePath) {
    const std::string firstEntry = "__import__('sys').path[0]";
    const std::string before = evalOnWorkThread(firstEntry);
    const std::string pathBefore = evalOnWorkThread("repr(__import__('sys').path)");
    const std::string otherFolder = engineStartup().binFolder;
    const std::wstring otherHome = wide(otherFolder);
    setRuntimePath(otherHome.c_str());
#if PY_VERSION_HEX < 0x03080000
    EXPECT_EQ(evalOnWorkThread(firstEntry), otherFolder + "/lib/python" + kVersion);
#else
    EXPECT_EQ(evalOnWorkThread(firstEntry), before);
#endif
    const std::wstring home = wide(kHome);
    setRuntimePath(home.c_str());
    EXPECT_EQ(evalOnWorkThread(firstEntry), before);
    // The 3.6 build sets the whole module path anew, without the engine's Python folder that the
    // start-up script added: put the process's path back for the suites after this one.
    onWork([&] { py::module_::import("sys").attr("path") = py::eval(pathBefore); });
}

TEST_F(ENGINE_TEST, EachLoopRunsOnItsOwnNamedThread) {
    for (const auto& c : engineLoops()) {
        const auto names = se::runOnLoop<std::pair<std::string, std::string>>(*c.loop, [] {
            char os[16] = {0};
            pthread_getname_np(pthread_self(), os, sizeof os);
            return std::make_pair(utils::getThreadName(), std::string(os));
        });
        EXPECT_EQ(names.first, c.name);
        EXPECT_EQ(names.second, c.name.substr(0, 15)) << "the OS keeps 15 characters";
        EXPECT_EQ(threadsNamed(c.name.substr(0, 15)), 1) << c.name;
    }
}

TEST_F(ENGINE_TEST, WorkThreadIdIsPythonsIdentOfTheWorkThread) {
    EXPECT_NE(g_workThreadId, 0u);
    EXPECT_EQ(evalOnWorkThread("__import__('threading').get_ident()"), std::to_string(g_workThreadId));
}

// The engine's own start-up script ran in __main__: it defines the stop's interrupt.
TEST_F(ENGINE_TEST, StartupScriptRanInMain) {
    EXPECT_EQ(evalOnWorkThread("issubclass(ForceInterrupt, BaseException)"), "True");
    EXPECT_EQ(evalOnWorkThread("type(__import__('sys').stdout).__name__"), "PythonIOWrapper");
    EXPECT_EQ(evalOnWorkThread("__import__('sys').stdout is __import__('sys').stderr"), "True");
    const auto infos = textsAt(startupLines(), utils::LOG_INFO);
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "read zuenv = empty"), 0);
}

// Both builds give scripts the same sys.argv, which runpy and many libraries read.
TEST_F(ENGINE_TEST, SysArgvIsOneEmptyTextInBothBuilds) {
    EXPECT_EQ(evalOnWorkThread("__import__('sys').argv"), "['']");
}

TEST_F(ENGINE_TEST, CacheInstanceIsTheSameBeforeAndAfterInitEnv) {
    ASSERT_NE(engineStartup().cacheBeforeInit, nullptr);
    EXPECT_EQ(getCacheInstance(), engineStartup().cacheBeforeInit);
    EXPECT_FALSE(getCacheInstance()->isAlternativeTickEnabled());
    setPyCacheAlternativeTickEnabled(true);
    EXPECT_TRUE(getCacheInstance()->isAlternativeTickEnabled());
    setPyCacheAlternativeTickEnabled(false);
    EXPECT_FALSE(getCacheInstance()->isAlternativeTickEnabled());
}

// A second interpreter or a second thread on a loop would break the one-thread-per-loop rule.
TEST_F(ENGINE_TEST, SecondInitEnvStartsNothing) {
    EXPECT_EQ(initEnv(), engineStartup().result);
    for (const auto& c : engineLoops()) EXPECT_EQ(threadsNamed(c.name.substr(0, 15)), 1) << c.name;
}

TEST_F(ENGINE_TEST, FailingWorkTaskReachesTheCallerAndTheThreadLivesOn) {
    EXPECT_THROW(se::runOnLoop<int>(g_workLoop, []() -> int { throw std::runtime_error("task failed"); }),
                 std::runtime_error);
    EXPECT_EQ(evalOnWorkThread("1 + 1"), "2");
}

// The tests' work tasks hand a Python error back as its text: the caller's thread, without the
// interpreter lock, could neither describe nor release pybind11's error object, and would hang.
TEST_F(ENGINE_TEST, PythonErrorOfATestWorkTaskReachesTheCallerAsText) {
    try {
        onWork([] { py::exec("undefined_name", py::module_::import("__main__").attr("__dict__")); });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("NameError: name 'undefined_name' is not defined"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(evalOnWorkThread("1 + 1"), "2");
}

// A handler that throws (a host callback, say) is logged once and its loop runs the next one.
TEST_F(ENGINE_TEST, HandlerThatThrowsIsLoggedAndTheLoopRunsTheNextOne) {
    for (const auto& c : engineLoops()) {
        utils::ScopedLogCapture log(se::engineLogger());
        boost::asio::post(*c.loop, [] { throw std::runtime_error("host callback failed"); });
        EXPECT_EQ(se::runOnLoop<int>(*c.loop, [] { return 7; }), 7) << c.name;
        const auto errors = textsAt(log.lines(), utils::LOG_ERROR);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0], c.name + ": a task ended with an exception and was dropped: host callback failed");
    }
}

// The host's wait for the engine's queues covers a push that the callback thread hands on to the
// work thread and an order send that work queues in turn; it gives up at its limit while a loop is
// held, and refuses to wait on an engine thread.
TEST_F(ENGINE_TEST, WaitForEngineQueuesCoversWhatTheQueuedWorkQueuesInTurn) {
    std::atomic<bool> sent{false};
    boost::asio::post(g_callbackLoop, [&sent] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        boost::asio::post(g_workLoop, [&sent] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            boost::asio::post(g_tradeLoop, [&sent] { sent = true; });
        });
    });
    EXPECT_TRUE(waitForEngineQueues(30000));
    EXPECT_TRUE(sent);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    boost::asio::post(g_workLoop, [released] { released.wait(); });
    EXPECT_FALSE(waitForEngineQueues(50)) << "the work thread is held";
    release.set_value();
    EXPECT_TRUE(waitForEngineQueues(30000));
    EXPECT_FALSE(se::runOnLoop<bool>(g_callbackLoop, [] { return waitForEngineQueues(30000); }));
}

// Each of the cache's ten workers carries its name in the system (cut to 15 characters there).
TEST_F(ENGINE_TEST, CacheWorkersNameThemselves) { EXPECT_EQ(threadsNamed(std::string("python_cache_thread00").substr(0, 15)), 10); }

// What the host saw of one engine start-up.
struct Startup {
    int result = -1;
    std::vector<std::pair<int, std::string>> messages;
    std::vector<utils::CapturedLine> lines;
};

// Runs in a death-test child: brings an engine up against the tree, lets check judge what the host
// saw, and leaves the process with 0 exactly when check raised no failure. The child's failure
// lines go to its standard error, which the parent shows.
[[noreturn]] void startAndCheck(const RuntimeTree& tree, const std::string& home,
                                const std::function<void(const Startup&)>& check) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    tree.enter();
    Startup startup;
    se::DataRequest::setMessageHandler(
        [&startup](int code, const std::string& text) { startup.messages.emplace_back(code, text); });
    {
        utils::ScopedLogCapture log(se::engineLogger());
        const std::wstring wideHome = wide(home);
        setRuntimePath(wideHome.c_str());
        startup.result = initEnv();
        startup.lines = log.lines();
    }
    check(startup);
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

void expectReadyWithoutStartupScript(const Startup& s) {
    EXPECT_EQ(s.result, 0);
    const auto infos = textsAt(s.lines, utils::LOG_INFO);
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "read zuenv = empty"), 1);
    EXPECT_TRUE(s.messages.empty());
    EXPECT_TRUE(textsAt(s.lines, utils::LOG_ERROR).empty());
}

// The market-data cache starts its worker threads when the library loads, so a death test must
// not fork a copy of this running process (a lock another thread holds stays held in the copy):
// each one starts the program afresh.
class STARTUP_DEATH_TEST : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(STARTUP_DEATH_TEST, MissingOrEmptyStartupScriptLeavesTheEngineReady) {
    for (const bool writeEmptyScript : {false, true}) {
        RuntimeTree tree;
        if (writeEmptyScript) tree.writeStartupScript("");
        EXPECT_EXIT(startAndCheck(tree, kHome, expectReadyWithoutStartupScript), ::testing::ExitedWithCode(0), "")
            << (writeEmptyScript ? "empty script" : "no script");
    }
}

void expectFailureReportedAsMessage23(const Startup& s) {
    EXPECT_EQ(s.result, -1);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].first, 23);
    EXPECT_NE(s.messages[0].second.find("RuntimeError: start-up refused"), std::string::npos) << s.messages[0].second;
    const auto errors = textsAt(s.lines, utils::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "initPyEnv failed: " + s.messages[0].second);
    // The interpreter stays up, with the streams redirected before the script ran.
    EXPECT_EQ(evalOnWorkThread("streams"), "('PythonIOWrapper', 'PythonIOWrapper')");
}

void expectStartupScriptRanWithTheWrapperInPlace(const Startup& s) {
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(evalOnWorkThread("seen_streams"), "('PythonIOWrapper', 'PythonIOWrapper')");
    EXPECT_EQ(evalOnWorkThread("issubclass(ForceInterrupt, BaseException)"), "True");
}

TEST_F(STARTUP_DEATH_TEST, StartupScriptRunsInMainWithTheWrapperInPlace) {
    RuntimeTree tree;
    tree.writeStartupScript(kStartupScript);
    EXPECT_EXIT(startAndCheck(tree, kHome, expectStartupScriptRanWithTheWrapperInPlace), ::testing::ExitedWithCode(0),
                "");
}

TEST_F(STARTUP_DEATH_TEST, RaisingStartupScriptFailsWithMessage23) {
    RuntimeTree tree;
    tree.writeStartupScript("import sys\n"
                            "streams = (type(sys.stdout).__name__, type(sys.stderr).__name__)\n"
                            "raise RuntimeError('start-up refused')\n");
    EXPECT_EXIT(startAndCheck(tree, kHome, expectFailureReportedAsMessage23), ::testing::ExitedWithCode(0), "");
}

// A strategy whose construction raises (here: traceback cannot be imported) gives the host an
// empty pointer, and the work thread lives on.
TEST_F(STARTUP_DEATH_TEST, CreateStrategonWhoseConstructionRaisesGivesNothing) {
    RuntimeTree tree;
    tree.writeStartupScript("import sys\nsys.modules['traceback'] = None\n");
    const auto expectNoStrategy = [](const Startup& s) {
        ASSERT_EQ(s.result, 0);
        utils::ScopedLogCapture log(se::engineLogger());
        se::RPCFormulaParam param;
        param.m_strRequestId = "doomed";
        EXPECT_FALSE(createStrategon(param));
        const auto errors = textsAt(log.lines(), utils::LOG_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("createStrategon failed, reqid = doomed: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("traceback"), std::string::npos) << errors[0];
        EXPECT_EQ(evalOnWorkThread("1 + 1"), "2");
    };
    EXPECT_EXIT(startAndCheck(tree, kHome, expectNoStrategy), ::testing::ExitedWithCode(0), "");
}

// A relative runtime folder is taken from the working folder.
TEST_F(STARTUP_DEATH_TEST, RelativeRuntimePathIsMadeAbsolute) {
    RuntimeTree tree;
    tree.writeStartupScript(kStartupScript);
    const std::string cwd = tree.binFolder();
    const std::string relative = boost::filesystem::relative(kHome, cwd).string();
    const auto expectAbsoluteHome = [&](const Startup& s) {
        EXPECT_EQ(s.result, 0);
        const auto infos = textsAt(s.lines, utils::LOG_INFO);
        ASSERT_FALSE(infos.empty());
        EXPECT_EQ(infos.front(), "set Python Runtime Home:" + cwd + "/" + relative + ", err:Success");
        EXPECT_EQ(evalOnWorkThread("__import__('os').path.realpath(__import__('os').__file__).startswith(" +
                                   pyQuoted(boost::filesystem::canonical(kStdlib).string() + "/") + ")"),
                  "True");
    };
    EXPECT_EXIT(startAndCheck(tree, relative, expectAbsoluteHome), ::testing::ExitedWithCode(0), "");
}

// The host finds the entry points by name in the library file. Loaded in a child, so that this
// process keeps one engine.
TEST_F(STARTUP_DEATH_TEST, LibraryExportsTheEntryPointsByName) {
    const auto expectExports = [] {
        void* library = dlopen(KD_TEST_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            std::fprintf(stderr, "%s\n", dlerror());
            _exit(1);
        }
        int missing = 0;
        for (const char* name : {"setRuntimePath", "initEnv", "createStrategon", "getCacheInstance",
                                 "registerUnsubscribeFormula", "setPyCacheAlternativeTickEnabled",
                                 "waitForEngineQueues"}) {
            if (!dlsym(library, name)) {
                std::fprintf(stderr, "not exported: %s\n", name);
                ++missing;
            }
        }
        _exit(missing == 0 ? 0 : 1);
    };
    EXPECT_EXIT(expectExports(), ::testing::ExitedWithCode(0), "");
}

#if PY_VERSION_HEX >= 0x03080000
void expectInitialisationFailureLogged(const Startup& s) {
    EXPECT_EQ(s.result, -1);
    const auto errors = textsAt(s.lines, utils::LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("initEnv python initialize failed: ", 0), 0u) << errors[0];
    EXPECT_TRUE(s.messages.empty());
}

// A home without a standard library: initialisation itself reports the failure.
TEST_F(STARTUP_DEATH_TEST, InterpreterThatCannotInitialiseFailsInitEnv) {
    RuntimeTree tree;
    tree.writeStartupScript(kStartupScript);
    EXPECT_EXIT(startAndCheck(tree, "/nonexistent/python-home", expectInitialisationFailureLogged),
                ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
