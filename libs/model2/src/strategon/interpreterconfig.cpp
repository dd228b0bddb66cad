#include "interpreterconfig.h"

#include "enginelog.h"
#include "engineloops.h"
#include "utils/Log.h"

#include <Python.h>

#if PY_VERSION_HEX >= 0x03080000

namespace se {
namespace {

// The configuration that setRuntimePath fills and the set-up task reads once.
PyConfig g_pythonConfig;
bool g_configured = false;

void resetConfig() {
    PyConfig_Clear(&g_pythonConfig);
    PyConfig_InitPythonConfig(&g_pythonConfig);
    g_pythonConfig.isolated = 1;
    g_pythonConfig.use_environment = 0;
    g_configured = true;
}

}  // namespace

void configureRuntimeHome(const std::wstring& home) {
    resetConfig();
    PyConfig_SetString(&g_pythonConfig, &g_pythonConfig.home, home.c_str());  // a failure shows at initialisation
}

bool initializeInterpreter() {
    if (!g_configured) resetConfig();  // no runtime folder given: CPython looks for its home itself
    const PyStatus status = Py_InitializeFromConfig(&g_pythonConfig);
    if (PyStatus_Exception(status)) {
        KD_LOG_ERROR(engineLogger(), "initEnv python initialize failed: {} in {}", status.err_msg ? status.err_msg : "",
                     status.func ? status.func : "");
        return false;
    }
    return true;
}

}  // namespace se

#else  // Python 3.6

namespace se {
namespace {

// The interpreter keeps a pointer to the home buffer, so both buffers live as long as the process.
std::wstring& homeBuffer() {
    static auto* buffer = new std::wstring();
    return *buffer;
}

std::wstring& modulePathBuffer() {
    static auto* buffer = new std::wstring();
    return *buffer;
}

// The standard library, its extension modules and site-packages of the home, then CPython's own
// default path for that home.
void applyHome(const std::wstring& home) {
    // Before Py_GetPath: the default path must not take PYTHONPATH or PYTHONHOME from the environment.
    Py_IgnoreEnvironmentFlag = 1;
    Py_NoUserSiteDirectory = 1;
    homeBuffer() = home;
    Py_SetPythonHome(&homeBuffer()[0]);
    Py_SetPath(nullptr);
    const std::wstring defaultPath = Py_GetPath();
    const std::wstring lib = home + L"/lib/python" + std::to_wstring(PY_MAJOR_VERSION) + L"." + std::to_wstring(PY_MINOR_VERSION);
    modulePathBuffer() = lib + L":" + lib + L"/lib-dynload:" + lib + L"/site-packages:" + defaultPath;
    Py_SetPath(modulePathBuffer().c_str());
    if (Py_IsInitialized()) PySys_SetPath(modulePathBuffer().c_str());
}

}  // namespace

void configureRuntimeHome(const std::wstring& home) {
    // A running interpreter is only touched where its lock is held: on the work thread.
    if (Py_IsInitialized())
        runOnLoop<void>(g_workLoop, [home] { applyHome(home); });
    else
        applyHome(home);
}

bool initializeInterpreter() {
    Py_IgnoreEnvironmentFlag = 1;
    Py_NoUserSiteDirectory = 1;
    Py_IsolatedFlag = 1;
    Py_Initialize();
    // sys.argv as the 3.12 build has it (a configuration without arguments gives ['']), so that
    // what reads it (runpy, argparse, many libraries) finds it; the module path stays as set.
    wchar_t noScript[] = L"";
    wchar_t* argv[] = {noScript};
    PySys_SetArgvEx(1, argv, 0);
    return true;
}

}  // namespace se

#endif
