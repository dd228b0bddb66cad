// Script output: from Python's sys.stdout through a strategy's buffer to the host's callback.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "python/pythoniowrapper.h"
#include "python/strategon.h"
#include "pythonenv.h"
#include "strategontestaccess.h"
#include "utils/LogCapture.h"
#include "utils/ThreadName.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace py = pybind11;

// Checks what a host sees of a script's output: the text blocks, their level, request id and file,
// and the delivering thread. runAs points the shared PythonIOWrapper at one strategy's buffer and
// executes statements on the work loop. The text then leaves by a timed flush on the output loop
// or by an explicit flush on the Python thread, and lands in an OutputRecorder registered as that
// strategy's callback. Tests that need a certain timing hold the output loop while they print, and
// drain it before claiming that nothing more came.
#define OUTPUT_TEST KD_ENGINE_SUITE(Output)

namespace {

// What the host's output callback received, and on which thread.
class OutputRecorder {
public:
    struct Block {
        std::string text;
        int level;
        std::string requestId;
        std::string filePath;
        std::string thread;
    };

    // The returned function keeps a bare pointer to this recorder, so the recorder has to outlive
    // every delivery that can still reach it.
    se::IFormula::StdIOCallback callback() {
        return [this](std::shared_ptr<se::RPCStdOutPutData> data) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The thread name is read here, inside the callback, because that is the delivering
            // thread; read later it would name the test's own thread.
            m_blocks.push_back({data->m_strText, data->m_eLevel, data->m_strRequestId, data->m_strFilePath,
                                utils::getThreadName()});
            m_changed.notify_all();
        };
    }

    // The blocks once there are at least n (at most a generous while later: a failure, not a hang).
    std::vector<Block> waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate also covers blocks that arrived before the wait began. After a timeout the
        // caller gets what is there, possibly fewer than n blocks, so check the size or use at()
        // before indexing.
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_blocks.size() >= n; });
        return m_blocks;
    }

    // Takes a copy without waiting. To show that nothing else arrived, drain the output loop
    // first; otherwise a late block would simply be missed.
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> texts;
        for (const auto& b : m_blocks) texts.push_back(b.text);
        return texts;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Block> m_blocks;
};

// Runs Python statements on the work thread with the strategy's buffer as the output target, as
// every engine step that runs a script does.
// A Python error becomes a std::runtime_error on the work thread: the error object may only be
// released with the interpreter lock.
void runAs(se::Strategon& strategy, const std::string& statements) {
    se::runOnLoop<void>(g_workLoop, [&] {
        se::PythonIOWrapper::instance().setTarget(se::StrategonTestAccess(strategy).outputRedirect());
        try {
            // Each call gets a new namespace, so names from an earlier run are unknown and the
            // statements import sys themselves.
            py::dict scope;
            scope["__builtins__"] = py::module_::import("builtins");
            py::exec(statements, scope);
        } catch (const py::error_already_set& e) {
            throw std::runtime_error(e.what());
        }
    });
}

// Unlike runAs, this leaves the wrapper's target as it is, which lets a test look at the stream
// after a strategy has gone or with no target set.
std::string evalInMain(const std::string& expression) {
    return se::runOnLoop<std::string>(g_workLoop, [&] {
        try {
            return py::str(py::eval(expression, py::module_::import("__main__").attr("__dict__"))).cast<std::string>();
        } catch (const py::error_already_set& e) {
            throw std::runtime_error(e.what());
        }
    });
}

std::vector<std::string> lineTexts(const utils::ScopedLogCapture& log) {
    std::vector<std::string> texts;
    for (const auto& line : log.lines()) texts.push_back(line.text);
    return texts;
}

class OUTPUT_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
};

TEST_F(OUTPUT_TEST, QuickPrintsReachTheHostAsOneBlockNoSoonerThan16Ms) {
    auto strategy = createTestStrategy(testRunParam("printer"));
    ASSERT_TRUE(strategy);
    OutputRecorder host;
    strategy->registerStdIOCallback(host.callback());
    utils::ScopedLogCapture log(se::outputLogger());

    // Taken before the first print, so the measured span is at least as long as the buffer's real
    // delay. A slow machine only lengthens it; the 16 ms check fails only on an early delivery.
    const auto firstWrite = std::chrono::steady_clock::now();
    {
        LoopHold hold(g_outputLoop);  // no flush can come between the two prints
        runAs(*strategy, "print('first')\nprint('second')\n");
    }
    const auto blocks = host.waitFor(1);
    const auto delivered = std::chrono::steady_clock::now();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].text, "first\nsecond\n");
    EXPECT_EQ(blocks[0].level, 0);
    EXPECT_EQ(blocks[0].requestId, "printer");
    EXPECT_EQ(blocks[0].filePath, "/strategies/printer.py");
    EXPECT_EQ(blocks[0].thread, "python_output_thread");
    EXPECT_GE(delivered - firstWrite, std::chrono::milliseconds(16));
    drainLoop(g_outputLoop);
    EXPECT_EQ(host.texts().size(), 1u) << "nothing further";
    // The log gets one line for the whole block, with the newlines of both prints kept inside it.
    EXPECT_EQ(lineTexts(log), std::vector<std::string>{"reqid = printer, output = first\nsecond\n"});
}

TEST_F(OUTPUT_TEST, ExplicitFlushDeliversAtOnceOnThePythonThread) {
    auto strategy = createTestStrategy(testRunParam("flusher"));
    ASSERT_TRUE(strategy);
    OutputRecorder host;
    strategy->registerStdIOCallback(host.callback());
    // Stays held to the end of the test, so a block that arrives can only come from the explicit
    // flush.
    LoopHold hold(g_outputLoop);  // the timer cannot deliver meanwhile
    runAs(*strategy, "import sys\nprint('now')\nsys.stdout.flush()\n");
    const auto blocks = host.waitFor(1);
    ASSERT_EQ(blocks.size(), 1u) << "delivered before the script step returned";
    EXPECT_EQ(blocks[0].text, "now\n");
    EXPECT_EQ(blocks[0].thread, "python_work_thread");
}

TEST_F(OUTPUT_TEST, ErrorTextsArriveAtLevel2) {
    auto strategy = createTestStrategy(testRunParam("failing"));
    ASSERT_TRUE(strategy);
    OutputRecorder host;
    strategy->registerStdIOCallback(host.callback());
    strategy->sendOutputInfo("engine error", se::STD_DATA_ERROR);
    // The second way in: the context's own callback must reach the same host callback with the
    // level unchanged.
    strategy->getContextInfo().output_callback("context notice", se::STD_DATA_ERROR);
    const auto blocks = host.waitFor(2);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].text, "engine error");
    EXPECT_EQ(blocks[0].level, 2);
    EXPECT_EQ(blocks[1].text, "context notice");
    EXPECT_EQ(blocks[1].level, 2);
}

TEST_F(OUTPUT_TEST, SendOutputInfoIsSilentUntilTheHostRegisters) {
    auto strategy = createTestStrategy(testRunParam("quiet"));
    ASSERT_TRUE(strategy);
    utils::ScopedLogCapture log(se::outputLogger());
    strategy->sendOutputInfo("lost", se::STD_DATA_INFO);
    // Without a callback the text is not even logged, nor is it kept for later: the host's list
    // below starts with "one".
    EXPECT_TRUE(log.lines().empty());
    OutputRecorder host;
    strategy->registerStdIOCallback(host.callback());
    strategy->sendOutputInfo("one", se::STD_DATA_INFO);
    strategy->sendOutputInfo("two", se::STD_DATA_WARNING);
    // Read without waitFor, so sendOutputInfo has to deliver before it returns.
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(lineTexts(log), (std::vector<std::string>{"reqid = quiet, output = one", "reqid = quiet, output = two"}));
}

TEST_F(OUTPUT_TEST, WrapperAnswersAsAStreamThatCanOnlyBeWritten) {
    // The wrapper is shared by all tests, and an earlier one may have left a target. The answers
    // below, above all writeable() being False, are those of an empty target.
    se::PythonIOWrapper::instance().setTarget({});  // no strategy has run
    const std::pair<const char*, const char*> cases[] = {
        {"repr(sys.stdout.read())", "''"},      {"repr(sys.stdout.read(5))", "''"},
        {"repr(sys.stdout.readline())", "''"},  {"repr(sys.stdout.readline(3))", "''"},
        {"sys.stdout.readlines()", "[]"},       {"sys.stdout.fileno()", "0"},
        {"sys.stdout.isatty()", "False"},       {"sys.stdout.tell()", "0"},
        {"sys.stdout.seek(0, 0)", "0"},         {"sys.stdout.readable()", "False"},
        {"sys.stdout.seekable()", "False"},     {"sys.stdout.writeable()", "False"},
        {"sys.stdout.truncate(4)", "None"},     {"sys.stdout.truncate()", "None"},
        {"sys.stdout.close()", "None"},         {"sys.stdout.detach()", "None"},
        {"sys.stderr.write('dropped')", "None"}, {"sys.stdout.flush()", "None"},
    };
    // The lambda hands sys to the expression, since eval takes no import statement and __main__
    // need not have the name.
    for (const auto& c : cases)
        EXPECT_EQ(evalInMain(std::string("(lambda sys: ") + c.first + ")(__import__('sys'))"), c.second) << c.first;

    auto strategy = createTestStrategy(testRunParam("target"));
    ASSERT_TRUE(strategy);
    OutputRecorder host;
    strategy->registerStdIOCallback(host.callback());
    runAs(*strategy, "import sys\nsys.stdout.writelines('unseen')\nassert sys.stdout.writeable()\n");
    // The wrapper must not keep the strategy alive: once the last owner lets go, writeable() turns
    // False again although nobody called setTarget.
    strategy.reset();
    EXPECT_EQ(evalInMain("__import__('sys').stdout.writeable()"), "False") << "the target's strategy is gone";
    drainLoop(g_outputLoop);
    EXPECT_TRUE(host.texts().empty()) << "writelines writes nothing";
}

TEST_F(OUTPUT_TEST, OutputOfStrategiesRunningInTurnNeverMixes) {
    auto first = createTestStrategy(testRunParam("first"));
    auto second = createTestStrategy(testRunParam("second"));
    ASSERT_TRUE(first && second);
    OutputRecorder firstHost, secondHost;
    first->registerStdIOCallback(firstHost.callback());
    second->registerStdIOCallback(secondHost.callback());
    {
        LoopHold hold(g_outputLoop);  // both buffers wait for their flush together
        runAs(*first, "print('from first')\n");
        runAs(*second, "print('from second')\n");
        // Going back to the first strategy must append to its own waiting buffer, giving "from
        // first\nfirst again\n" as one block.
        runAs(*first, "print('first again')\n");
    }
    EXPECT_EQ(firstHost.waitFor(1).at(0).text, "from first\nfirst again\n");
    EXPECT_EQ(secondHost.waitFor(1).at(0).text, "from second\n");
}

// A host may let the strategy go from inside its output callback, on the thread that delivers.
TEST_F(OUTPUT_TEST, HostMayDropTheStrategyFromItsOutputCallback) {
    auto strategy = createTestStrategy(testRunParam("dropped-in-callback"));
    ASSERT_TRUE(strategy);
    std::weak_ptr<se::Strategon> watched = strategy;
    std::shared_ptr<se::Strategon> held = strategy;
    // From here held is the only owner in the test, so the reset inside the callback gives up the
    // test's last reference.
    strategy.reset();
    OutputRecorder host;
    auto record = host.callback();
    // held is captured by reference so that the callback can clear the test's own pointer. The
    // block is recorded first, which is what waitFor below waits for.
    held->registerStdIOCallback([&held, record](std::shared_ptr<se::RPCStdOutPutData> data) {
        record(data);
        held.reset();
    });
    runAs(*held, "print('last words')\n");
    EXPECT_EQ(host.waitFor(1).at(0).text, "last words\n");
    drainLoop(g_outputLoop);
    // Either loop may still have work that holds a reference for a moment; the pointer is expected
    // to have expired only after both are drained.
    drainLoop(g_workLoop);
    EXPECT_TRUE(watched.expired());
}

}  // namespace
