// The context's scheduled runs; the strategy that owns the context holds and fires them.
#include "enginelog.h"
#include "python/contextinfo.h"
#include "python/owningstrategy.h"
#include "python/strategon.h"
#include "utils/Log.h"

namespace py = pybind11;

namespace se {

// Passes scheduling and cancelling on to the strategy found through request_id, which is looked up
// anew on each call. Without a strategy the call is logged and gives 0 or false. The key returned
// by scheduling is the id that cancelling by id expects.
int ContextInfo::scheduleRun(py::object func, int line, int64_t exeMilliSecond, int64_t limitTimes,
                             int64_t intervalTimes, const std::string& name) {
    const std::shared_ptr<Strategon> strategy = owningStrategy(request_id);
    if (!strategy) {
        KD_LOG_INFO(engineLogger(), "scheduleRunAt, formula instance not found, {}", request_id);
        return 0;
    }
    const std::shared_ptr<v2::PyTimer> timer = strategy->createPyTimer();
    // The interval goes before the limit here, the reverse of this method's parameters; both are
    // int64_t, so a swap would compile unnoticed. The timer gets its settings before it starts.
    timer->init(name, line, exeMilliSecond, intervalTimes, limitTimes, func);
    timer->startTimer();
    return timer->key();
}

bool ContextInfo::cancelScheduledRunById(int id) {
    const std::shared_ptr<Strategon> strategy = owningStrategy(request_id);
    if (!strategy) {
        KD_LOG_INFO(engineLogger(), "cancelScheduledRun {}, formula instance not found, {}", id, request_id);
        return false;
    }
    return strategy->cancelPyTimer(id);
}

bool ContextInfo::cancelScheduledRunByName(const std::string& name) {
    const std::shared_ptr<Strategon> strategy = owningStrategy(request_id);
    if (!strategy) {
        KD_LOG_INFO(engineLogger(), "cancelScheduledRun {}, formula instance not found, {}", name, request_id);
        return false;
    }
    return strategy->cancelPyTimer(name);
}

}  // namespace se
