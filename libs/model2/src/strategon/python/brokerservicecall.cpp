#include "python/brokerservicecall.h"

#include "enginelog.h"
#include "motorlib/DataRequest.h"
#include "python/pythoniowrapper.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/thread/lock_guard.hpp>

namespace py = pybind11;

namespace se {
namespace {

// The text of a Python error for a report: str() of the exception, or its type's name when even
// that fails.
std::string pythonErrorText(const py::error_already_set& error) {
    try {
        return py::str(error.value()).cast<std::string>();
    } catch (const py::error_already_set&) {
        return py::str(error.type().attr("__name__")).cast<std::string>();
    }
}

}  // namespace

const char* const kNoTradeService = "no trade service";

py::str strictText(const std::string& text) {
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

py::tuple resultArguments(bool success, const std::string& error, const std::string& result) {
    return py::make_tuple(success, strictText(error), strictText(result));
}

py::tuple transferArguments(bool success, const std::string& error) {
    return py::make_tuple(success, strictText(error));
}

void logStrategyNotFound(const char* name, const std::string& requestId) {
    KD_LOG_INFO(engineLogger(), "{} cp, formula instance not found, {}", name, requestId);
}

void logNoTradeService(const char* name) { KD_LOG_WARN(engineLogger(), "[{}] no trade service", name); }

void logQueryTimeout(const char* name) { KD_LOG_WARN(engineLogger(), "[{}] query timeout", name); }

void logQueryFailed(const char* name, const std::string& error) {
    KD_LOG_WARN(engineLogger(), "[{}] query failed, {}", name, error);
}

std::string callingRequestId() { return findPyContext().attr("request_id").cast<std::string>(); }

void deliverServiceAnswer(const std::shared_ptr<Strategon>& strategy, const char* name, bool waitForScript,
                          const WorkThreadObject& callback, const std::function<py::tuple()>& arguments) {
    if (strategy->m_bStopped.load()) return;
    // Taken and let go at once: the answer waits while another thread is inside a load, an init,
    // a bar or the stop of this strategy, but the callback itself runs without the lock.
    if (waitForScript) {
        boost::lock_guard<FormulaLock> wait(strategy->m_formulaLock);
    }
    std::string report;
    try {
        const py::tuple values = arguments();
        if (!callback) return;
        PythonIOWrapper::instance().setTarget(strategy->m_pStdIoRedirect);
        callback.get()(*values);
        return;
    } catch (const py::error_already_set& error) {
        report = std::string("[") + name + "] callback error, " + pythonErrorText(error);
    } catch (...) {
        report = std::string("[") + name + "] unknown error!";
    }
    DataRequest::sendMessage(Strategon::kScriptErrorMessage, report);
    strategy->sendOutputInfo(report, STD_DATA_ERROR);
    KD_LOG_ERROR(engineLogger(), "{}", report);
}

}  // namespace se
