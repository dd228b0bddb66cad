// A strategy's day timers (ContextInfo.run_time) and scheduled runs (ContextInfo.schedule_run).
#include "enginelog.h"
#include "engineloops.h"
#include "motorlib/DataRequest.h"
#include "python/pythoniowrapper.h"
#include "python/strategon.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"
#include "utils/Uuid.h"

#include <boost/thread/locks.hpp>

#include <cstdlib>
#include <stdexcept>

namespace py = pybind11;

namespace se {

// Runs two sets of script timers on g_workLoop and calls their Python functions under
// m_formulaLock. startPollingTimer builds the day timers from the context's run_time_entries, and
// they fire runPollingTimer with a function name. createPyTimer registers scheduled runs, which
// fire runPythonTimer with an integer key until cancelPyTimer removes them. m_timersLock guards
// the timer containers and is taken after m_formulaLock where both are held. Each signal
// connection holds the strategy strongly, so it lives at least as long as the connection.
void Strategon::dropPollingTimers() {
    std::vector<std::shared_ptr<PyTimer>> dropped;
    {
        std::lock_guard<std::mutex> timers(m_timersLock);
        // The list is swapped out under the lock, so the timers are cancelled and released after
        // m_timersLock is free again.
        dropped.swap(m_vecPollingTimers);
    }
    for (const auto& timer : dropped) timer->cancelTask();
}

void Strategon::startPollingTimer() {
    dropPollingTimers();  // a second init replaces them

    for (const RunTimeEntry& entry : m_contextInfo.run_time_entries) {
        // The try block is inside the loop: a name the module lacks, for instance, is logged and
        // the next entry still gets its timer. std::invalid_argument is caught ahead of its base
        // std::exception because it alone ends the whole start.
        try {
            const std::shared_ptr<Strategon> self = shared_from_this();  // std::bad_weak_ptr for an unowned strategy
            WorkThreadObject function(m_pyModule.get().attr(entry.funcName.c_str()));
            const daysType kind = daysTypeOfPeriod(entry.period);
            // atoi gives 0 for text that does not begin with a number, and that count is handed to
            // init as it is.
            const int count = std::atoi(utils::del_but_number(entry.period).c_str());
            auto timer = std::make_shared<PyTimer>();
            timer->init(g_workLoop, kind, count, entry.startTime, entry.funcName, m_strRequestId);
            timer->m_connection = timer->m_signal.connect([self](std::string funcName) { self->runPollingTimer(funcName); });
            {
                std::lock_guard<std::mutex> timers(m_timersLock);
                // Functions are keyed by name, so two entries for the same function share one slot
                // while each has its own timer in the list.
                m_mapPollingFuncs[entry.funcName] = std::move(function);
                m_vecPollingTimers.push_back(timer);
            }
            // Started last, so that the first firing finds its function in the map and
            // cancelTimers finds the timer in the list.
            timer->startTimer();
        } catch (const std::invalid_argument&) {
            // A registration the timer refuses fails the script's init, which reports why; the
            // timers started before it go as well.
            dropPollingTimers();
            throw;
        } catch (const py::error_already_set& error) {
            KD_LOG_ERROR(engineLogger(), "startPollingTimer error:{}", fetchError(error, false));
        } catch (const std::exception& error) {
            KD_LOG_ERROR(engineLogger(), "startPollingTimer error:{}", error.what());
        } catch (...) {
            KD_LOG_ERROR(engineLogger(), "startPollingTimer Unknown error");
        }
    }
}

void Strategon::runPollingTimer(std::string funcName) {
    if (m_bStopped) return;
    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
    try {
        const auto function = m_mapPollingFuncs.find(funcName);
        // A name without a stored function is passed over silently.
        if (function != m_mapPollingFuncs.end()) callScriptFunction(function->second);
    } catch (const py::error_already_set& error) {
        DataRequest::sendMessage(kScriptErrorMessage, fetchError(error, false));
    } catch (const std::exception& error) {
        DataRequest::sendMessage(kScriptErrorMessage, error.what());
    } catch (...) {
        DataRequest::sendMessage(kScriptErrorMessage, "Unknown error");
    }
}

std::shared_ptr<v2::PyTimer> Strategon::createPyTimer() {
    const std::shared_ptr<Strategon> self = shared_from_this();  // std::bad_weak_ptr for an unowned strategy
    // Held from the choice of the id to the insertion, so two callers cannot settle on the same
    // free key.
    std::lock_guard<std::mutex> timers(m_timersLock);
    // Keys are 32 bits of 64-bit ids: an id whose key another run holds is drawn again.
    int64_t id = utils::genUUID();
    while (m_mapPyTimers.count(v2::PyTimer::keyOf(id)) != 0) id = utils::genUUID();
    auto timer = std::make_shared<v2::PyTimer>(id, g_workLoop);
    timer->m_connection = timer->m_signal.connect([self](int key) { self->runPythonTimer(key); });
    m_mapPyTimers[timer->key()] = timer;
    return timer;
}

void Strategon::runPythonTimer(int timerId) {
    if (m_bStopped) return;
    KD_LOG_DEBUG(engineLogger(), "runPythonTimerFunc({})", timerId);
    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    try {
        PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
        // The pointer is copied out so that m_timersLock is free while the script runs. The
        // function may create or cancel timers, which locks this non-recursive mutex again, and
        // the copy keeps the timer alive if it cancels itself.
        std::shared_ptr<v2::PyTimer> timer;
        {
            std::lock_guard<std::mutex> timers(m_timersLock);
            const auto found = m_mapPyTimers.find(timerId);
            if (found != m_mapPyTimers.end()) timer = found->second;
        }
        // A firing that was already under way when its timer was cancelled ends up here and is
        // only logged.
        if (!timer) {
            KD_LOG_INFO(engineLogger(), "runPythonTimerFunc timer({}) not found", timerId);
        } else if (timer->func() && !timer->func().get().is_none()) {
            timer->func().get()(m_pyContext.get());
        }
        KD_LOG_DEBUG(engineLogger(), "runPythonTimerFunc({}) end", timerId);
    } catch (...) {
        const std::string text = reportScriptFailure();
        KD_LOG_DEBUG(engineLogger(), "runPythonTimerFunc({}) end, error:{}", timerId, text);
    }
}

bool Strategon::cancelPyTimer(int timerId) {
    // Taken before m_timersLock, in the same order as in runPythonTimer; the reverse order could
    // deadlock with a firing. It also makes the cancel wait for a timer function running on
    // another thread.
    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> timers(m_timersLock);
        const auto found = m_mapPyTimers.find(timerId);
        if (found != m_mapPyTimers.end()) {
            found->second->cancel();
            m_mapPyTimers.erase(found);
            cancelled = true;
        }
    }
    KD_LOG_INFO(engineLogger(), "PyTimer {} canceled", timerId);
    return cancelled;
}

bool Strategon::cancelPyTimer(const std::string& name) {
    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> timers(m_timersLock);
        // Names need not be unique, so every timer with this name is cancelled; the result is true
        // if there was at least one.
        for (auto timer = m_mapPyTimers.begin(); timer != m_mapPyTimers.end();) {
            if (timer->second->name() != name) {
                ++timer;
                continue;
            }
            timer->second->cancel();
            timer = m_mapPyTimers.erase(timer);
            cancelled = true;
        }
    }
    KD_LOG_INFO(engineLogger(), "PyTimer {} canceled", name);
    return cancelled;
}

// Unlike cancelPyTimer this does not take m_formulaLock, so it does not wait for a running script
// function. The entries stay in their containers.
void Strategon::cancelTimers() {
    std::lock_guard<std::mutex> timers(m_timersLock);
    for (const auto& timer : m_vecPollingTimers) timer->cancelTask();
    for (const auto& timer : m_mapPyTimers) timer.second->cancel();
}

}  // namespace se
