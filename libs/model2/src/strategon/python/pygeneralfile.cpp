#include "python/pygeneralfile.h"

#include "enginelog.h"
#include "engineloops.h"
#include "motorlib/FormulaEnv.h"
#include "python/owningstrategy.h"
#include "python/pyfunctab.h"
#include "python/pythoniowrapper.h"
#include "python/strategon.h"
#include "python/workthreadobject.h"
#include "utils/Log.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <memory>
#include <utility>

namespace py = pybind11;

namespace se {
namespace {

using Text = boost::shared_ptr<std::string>;

// What an answer needs on "python_work_thread"; shared by every copy of the reply the host holds.
struct PendingRequest {
    explicit PendingRequest(py::object function) : callback(std::move(function)) {}

    WorkThreadObject callback;
    bool fromStrategy = false;  // the request came from a strategy's script, whose output is output
    boost::weak_ptr<PythonStdIoRedirect> output;
};

// Finds the strategy whose script makes the call, by the context object of the calling frames.
void noteRequestingStrategy(PendingRequest& request) {
    const py::object context = findPyContext();
    if (context.is_none()) return;
    const std::shared_ptr<Strategon> strategy = owningStrategy(context.attr("request_id").cast<std::string>());
    if (!strategy) return;
    request.fromStrategy = true;
    request.output = strategy->outputTarget();
}

void answer(const PendingRequest& request, const Text& data, int status, const Text& error) {
    const std::string errorText = error ? *error : std::string();
    if (status < 0) KD_LOG_INFO(engineLogger(), "requestGeneralFile failed, status:{}, error:{}", status, errorText);
    try {
        const py::str dataArgument(data ? *data : std::string());
        const py::str errorArgument(errorText);
        if (request.fromStrategy) PythonIOWrapper::instance().setTarget(request.output);
        request.callback.get()(dataArgument, status, errorArgument);
    } catch (...) {
        KD_LOG_WARN(engineLogger(), "requestGeneralFile callback failed, unexcepted");
    }
}

}  // namespace

void requestGeneralFile(const std::string& req, py::object callback) {
    if (!FormulaEnv::s_requestGeneralFileFunc) return;
    KD_LOG_DEBUG(engineLogger(), "requestGeneralFile req:{}", req);
    auto request = std::make_shared<PendingRequest>(std::move(callback));
    noteRequestingStrategy(*request);
    FormulaEnv::s_requestGeneralFileFunc(req, [request](const Text& data, int status, const Text& error) {
        boost::asio::post(g_workLoop, [request, data, status, error] { answer(*request, data, status, error); });
    });
}

}  // namespace se
