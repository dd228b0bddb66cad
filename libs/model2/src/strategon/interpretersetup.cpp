#include "interpretersetup.h"

#include "python/pyregistrars.h"
#include "enginelog.h"
#include "errortext.h"
#include "interpreterconfig.h"
#include "motorlib/DataRequest.h"
#include "python/pythoniowrapper.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"

#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kErrorMessageCode = 23;

void runStartupScript(py::module_& mainModule) {
    std::string script;
    if (utils::FileHelper::open("../python/_PyEnv.init", script) && !script.empty()) {
        py::object scope = mainModule.attr("__dict__");
        py::exec(script, scope, scope);
    } else {
        KD_LOG_INFO(engineLogger(), "read zuenv = empty");
    }
}

void bindAndRedirect(py::module_& mainModule) {
    KD_LOG_DEBUG(engineLogger(), "start to bind class to python");
    registerPyClasses(mainModule);
    py::module_ sys = py::module_::import("sys");
    // Python refers to the engine's instance without owning it.
    py::object wrapper = py::cast(&PythonIOWrapper::instance(), py::return_value_policy::reference);
    sys.attr("stderr") = wrapper;
    sys.attr("stdout") = wrapper;
}

}  // namespace

int interpreterSetup() {
    std::string failure;
    try {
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
