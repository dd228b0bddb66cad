/*
 * Brings up one engine per test process and gives the tests their tools for working with it. The
 * first call of engineStartup() runs bringUp(), which fixes Python's allocator and the environment
 * before initEnv and records what a test may later compare; later calls read that record. The
 * other helpers build run parameters and strategies, prepare Python namespaces, and hold, drain or
 * poll the engine's loops.
 */
#include "enginetest.h"

#include "enginelog.h"
#include "engineloops.h"
#include "motorlib/FormulaManager.h"
#include "python/strategon.h"
#include "pythonenv.h"
#include "runtimetree.h"
#include "utils/LogCapture.h"

#include <boost/asio/post.hpp>
#include <boost/filesystem.hpp>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

void allocatePythonObjectsWithMalloc() {
#if PY_VERSION_HEX >= 0x03080000
    PyPreConfig preconfig;
    PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
    Py_PreInitialize(&preconfig);
#else
    _PyMem_SetupAllocators("malloc");
#endif
}

namespace {

const char* const kStrayPythonPath = "/nonexistent/pythonpath-from-environment";

// The process's engine: brought up in a runtime tree of its own, which lives as long as the
// process, with a copy of the engine's Python folder (the start-up script and _PyContextInfo).
// initEnv reads "../python" of the working folder once; the interpreter keeps the resolved folder.
EngineStartup bringUp() {
    // Comes first because memory taken from one Python allocator must not be freed through
    // another.
    allocatePythonObjectsWithMalloc();
    // The machine's Python settings must not reach the engine.
    setenv("PYTHONPATH", kStrayPythonPath, 1);
    setenv("PYTHONHOME", "/nonexistent/python-home", 1);
    static RuntimeTree tree;
    tree.copyPythonFolder(KD_TEST_ENGINE_PYTHON_DIR);
    const boost::filesystem::path suiteFolder = boost::filesystem::current_path();
    tree.enter();
    EngineStartup startup;
    startup.binFolder = tree.binFolder();
    startup.strayPythonPath = kStrayPythonPath;
    // Read before initEnv, so that a test can compare it with the instance found afterwards.
    startup.cacheBeforeInit = getCacheInstance();
    {
        utils::ScopedLogCapture log(se::engineLogger());
        const std::string home = KD_TEST_PYTHON_HOME;
        // Widens the path byte by byte, which keeps it intact only while it is plain ASCII.
        const std::wstring wideHome(home.begin(), home.end());
        setRuntimePath(wideHome.c_str());
        // Refused, keeping the home given first.
        setRuntimePath(L"");
        setRuntimePath(nullptr);
        utils::CSingletonT<se::FormulaManager>::instance()->setAllowPyFileIO(3);
        startup.result = initEnv();
        startup.lines = log.lines();
    }
    boost::filesystem::current_path(suiteFolder);
    return startup;
}

}  // namespace

const EngineStartup& engineStartup() {
    // The language runs this initialiser once, even when several threads arrive together: the
    // others wait for it to finish.
    static const EngineStartup startup = bringUp();
    return startup;
}

int startEngineOnce() { return engineStartup().result; }

void rethrowWithPythonErrorDescribed() {
    try {
        // Needs an exception being handled, since a bare throw without one ends the process.
        // Errors of other types match no handler here and pass on unchanged.
        throw;
    } catch (const pybind11::error_already_set& error) {
        throw std::runtime_error(std::string("Python error: ") + error.what());
    }
}

const char* const kRaisedHelperSource = R"(
def raised(f, *args):
    try:
        f(*args)
    except Exception as e:
        return type(e).__name__
    return ''
)";

// pybind11 numbers the overloads in the docstring: "1. f(x: int) -> int" becomes "f(x: int) ->
// int". Every non-blank line after the heading is taken for an overload, so the bound functions
// must carry no text of their own.
const char* const kSignatureHelperSource = R"(
def signatures(f):
    lines = [l for l in f.__doc__.split('\n') if l]
    if len(lines) > 1 and lines[1] == 'Overloaded function.':
        return [l.split('. ', 1)[1] for l in lines[2:]]
    return lines[:1]
)";

pybind11::dict mainNamespaceWith(std::initializer_list<const char*> sources) {
    // The copy is shallow: new names stay in it, but changing an object found there changes the
    // one in __main__ too.
    pybind11::dict scope = pybind11::module_::import("__main__").attr("__dict__").attr("copy")();
    for (const char* source : sources) pybind11::exec(source, scope);
    return scope;
}

se::RPCFormulaParam testRunParam(const std::string& requestId) {
    se::RPCFormulaParam param;
    param.m_strMarket = "SH";
    param.m_strCode = "600000";
    param.m_nPeriod = 86400000;
    param.m_strFilePath = "/strategies/" + requestId + ".py";
    param.m_strRequestId = requestId;
    return param;
}

std::shared_ptr<se::Strategon> createTestStrategy(const se::RPCFormulaParam& param) {
    std::shared_ptr<se::Strategon> strategy = std::dynamic_pointer_cast<se::Strategon>(createStrategon(param));
    // As the host does: the registry holds the run weakly, so it never needs to be removed here.
    if (strategy) utils::CSingletonT<se::FormulaManager>::instance()->registerFormula(param.m_strRequestId, strategy);
    return strategy;
}

LoopHold::LoopHold(boost::asio::io_service& loop) {
    // The task shares ownership of the future, so it can still finish waiting after the LoopHold
    // is gone.
    auto released = std::make_shared<std::shared_future<void>>(m_release.get_future().share());
    std::promise<void> holding;
    std::future<void> held = holding.get_future();
    boost::asio::post(loop, [released, holding = std::move(holding)]() mutable {
        holding.set_value();
        released->wait();
    });
    // Returns only once the loop's thread is inside the task. Constructing a hold on that same
    // thread would wait forever.
    held.wait();
}

LoopHold::~LoopHold() { release(); }

void LoopHold::release() {
    // A promise accepts one value and throws on a second, so the destructor after an explicit
    // release() must do nothing.
    if (m_released) return;
    m_released = true;
    m_release.set_value();
}

// Blocks for as long as a LoopHold keeps this loop busy, so release the hold first.
void drainLoop(boost::asio::io_service& loop) { se::runOnLoop<void>(loop, [] {}); }

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested again after each sleep before the deadline counts, so a late success
    // still returns true.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
