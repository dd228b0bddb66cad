#pragma once
// What the engine's test programs share: suite names that carry the Python version, the bring-up
// of one engine per test process, and a way to hold the work thread.
#include "engineloops.h"
#include "motorlib/RPCFormulaParam.h"
#include "utils/LogCapture.h"

#include <Python.h>
#include <boost/asio/io_service.hpp>
#include <pybind11/pybind11.h>

#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace se {
class PythonCacheData;
class Strategon;
}

// The suites carry the Python version (Strategon312, Strategon36StartupDeathTest, ...), so that the
// cases of the two builds' test programs keep apart names.
#define KD_SUITE_NAME_(prefix, major, minor, suffix) prefix##major##minor##suffix
#define KD_SUITE_NAME(prefix, major, minor, suffix) KD_SUITE_NAME_(prefix, major, minor, suffix)
#define KD_ENGINE_SUITE(suffix) KD_SUITE_NAME(Strategon, PY_MAJOR_VERSION, PY_MINOR_VERSION, suffix)

// Python keeps its small objects in arenas of mapped memory, which LeakSanitizer does not scan:
// everything referenced only from Python objects would look leaked at exit. With every object on
// the C heap, the sanitizer follows Python's references like any others. Call before the engine
// touches the interpreter.
void allocatePythonObjectsWithMalloc();

// What the bring-up of the process's engine saw: initEnv's result, the engine's log lines from the
// first setRuntimePath (the build's Python home, then an empty path and a null one, both refused)
// to the end of initEnv, the cache instance before initEnv, the bin/ folder of the engine's own
// runtime tree, and the PYTHONPATH the environment held meanwhile.
struct EngineStartup {
    int result = -1;
    std::vector<utils::CapturedLine> lines;
    se::PythonCacheData* cacheBeforeInit = nullptr;
    std::string binFolder;
    std::string strayPythonPath;
};

// Brings this build's engine up once per process (later calls return at once): Python objects on
// the C heap, stray PYTHONPATH and PYTHONHOME in the environment, a runtime tree of the engine's
// own (with a copy of the engine's Python folder) as the working folder of initEnv, the build's
// Python home, initEnv, and the host's file-I/O policy "allow all" (hostsim's default; the
// guard's tests set their own before their first strategy). The working folder is the caller's
// again afterwards: each suite runs in a runtime tree of its own (suiteruntimetrees.cpp).
const EngineStartup& engineStartup();
// The result of initEnv.
int startEngineOnce();

// Python source of raised(f, *args), for test scripts: the name of the error the call raises, ''
// when it raises none.
extern const char* const kRaisedHelperSource;

// Python source of signatures(f), for test scripts: the generated signature line of each overload
// of a bound function, in registration order.
extern const char* const kSignatureHelperSource;

// A copy of __main__'s namespace with the definitions of the Python sources added, so that a test
// looks at what registration put there without changing it. On "python_work_thread".
pybind11::dict mainNamespaceWith(std::initializer_list<const char*> sources);

// The parameters of a daily K-line run on 600000.SH, script "/strategies/<requestId>.py".
se::RPCFormulaParam testRunParam(const std::string& requestId);

// The strategy createStrategon builds for the parameters, registered at the host's registry as
// a host registers its runs; empty when it builds none.
std::shared_ptr<se::Strategon> createTestStrategy(const se::RPCFormulaParam& param);

// Keeps the thread of an engine loop busy from construction until release() (or destruction), so
// a test can show that something completes without it, or make work wait for it.
class LoopHold {
public:
    explicit LoopHold(boost::asio::io_service& loop);
    ~LoopHold();
    LoopHold(const LoopHold&) = delete;
    LoopHold& operator=(const LoopHold&) = delete;
    void release();

private:
    std::promise<void> m_release;
    bool m_released = false;
};

// Returns once every task posted to the loop before the call has run.
void drainLoop(boost::asio::io_service& loop);

// Polls the condition until it holds, for up to 10 s of real time; false when it never did. Only a
// failing test waits that long.
bool eventually(const std::function<bool()>& condition);

// Called in a catch block on "python_work_thread": rethrows the exception being handled, a Python
// error as a std::runtime_error with its text. A pybind11::error_already_set may be described and
// released only with the interpreter lock, which the test's thread can never take from the work
// thread: one that reached it would hang the test.
[[noreturn]] void rethrowWithPythonErrorDescribed();

// Runs the task on "python_work_thread" and returns its result, as the engine's own threads do; a
// Python error leaves as a std::runtime_error with its text (rethrowWithPythonErrorDescribed).
template <class T>
T onWork(std::function<T()> task) {
    return se::runOnLoop<T>(g_workLoop, [&task]() -> T {
        try {
            return task();
        } catch (...) {
            rethrowWithPythonErrorDescribed();
        }
    });
}
inline void onWork(std::function<void()> task) { onWork<void>(std::move(task)); }
