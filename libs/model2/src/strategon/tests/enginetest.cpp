#include "enginetest.h"

#include "engineloops.h"
#include "pythonenv.h"
#include "runtimetree.h"

#include <boost/asio/post.hpp>

#include <string>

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

int startEngineOnce() {
    static const int result = [] {
        allocatePythonObjectsWithMalloc();
        static RuntimeTree* tree = new RuntimeTree();  // the working folder for the whole process
        tree->writeStartupScript("class ForceInterrupt(BaseException):\n    pass\n");
        tree->enter();
        const std::string home = KD_TEST_PYTHON_HOME;
        const std::wstring wideHome(home.begin(), home.end());
        setRuntimePath(wideHome.c_str());
        return initEnv();
    }();
    return result;
}

WorkThreadHold::WorkThreadHold() {
    auto released = std::make_shared<std::shared_future<void>>(m_release.get_future().share());
    std::promise<void> holding;
    std::future<void> held = holding.get_future();
    boost::asio::post(g_workLoop, [released, holding = std::move(holding)]() mutable {
        holding.set_value();
        released->wait();
    });
    held.wait();
}

WorkThreadHold::~WorkThreadHold() { release(); }

void WorkThreadHold::release() {
    if (m_released) return;
    m_released = true;
    m_release.set_value();
}

void drainWorkThread() { se::runOnLoop<void>(g_workLoop, [] {}); }
