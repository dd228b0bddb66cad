#include "interpretersetup.h"

#include "python/pyregistrars.h"
#include "enginelog.h"
#include "errortext.h"
#include "interpreterconfig.h"
#include "motorlib/DataRequest.h"
#include "python/pythoniowrapper.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"

#include <dlfcn.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kErrorMessageCode = 23;
const char* const kPythonFolder = "../python";
std::string g_enginePythonFolder;

// 3.12's extension modules of the standard library (math, zlib, the codecs of gbk, ...) do not link
// libpython: they find the interpreter's symbols in the process's global scope only, which a host
// that loaded the engine with RTLD_LOCAL kept them out of. Reopening the engine's own libpython
// with RTLD_GLOBAL puts them there, whatever the host did.
void makeInterpreterSymbolsGlobal() {
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&Py_Initialize), &library) == 0 || !library.dli_fname) {
        KD_LOG_WARN(engineLogger(), "initEnv: the interpreter's library was not found; extension modules may not load");
        return;
    }
    // The handle stays open for the process, as the library itself does.
    if (!dlopen(library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL))
        KD_LOG_WARN(engineLogger(), "initEnv: {} could not be made global: {}", library.dli_fname, dlerror());
}

void runStartupScript(py::module_& mainModule) {
    g_enginePythonFolder = utils::FileHelper::resolvedPath(kPythonFolder);
    std::string script;
    if (utils::FileHelper::open(std::string(kPythonFolder) + "/_PyEnv.init", script) && !script.empty()) {
        py::object scope = mainModule.attr("__dict__");
        py::exec(script, scope, scope);
    } else {
        KD_LOG_INFO(engineLogger(), "read zuenv = empty");
    }
}

void bindAndRedirect(py::module_& mainModule) {
    KD_LOG_DEBUG(engineLogger(), "start to bind class to python");
    registerPyClasses(mainModule);
    registerPyTradeFunctions(mainModule);
    registerPyFunctions(mainModule);
    py::module_ sys = py::module_::import("sys");
    // Python refers to the engine's instance without owning it.
    py::object wrapper = py::cast(&PythonIOWrapper::instance(), py::return_value_policy::reference);
    sys.attr("stderr") = wrapper;
    sys.attr("stdout") = wrapper;
}

}  // namespace

const std::string& enginePythonFolder() { return g_enginePythonFolder; }

int interpreterSetup() {
    std::string failure;
    try {
        makeInterpreterSymbolsGlobal();
        if (!initializeInterpreter() || !Py_IsInitialized()) return -1;
        py::module_ mainModule = py::module_::import("__main__");
        bindAndRedirect(mainModule);
        runStartupScript(mainModule);
        return 0;
    } catch (...) {
        failure = currentErrorText();
    }
    DataRequest::sendMessage(kErrorMessageCode, failure);
    KD_LOG_ERROR(engineLogger(), "initPyEnv failed: {}", failure);
    return -1;
}

}  // namespace se
