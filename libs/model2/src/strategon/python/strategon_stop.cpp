// Stopping a run: the host's unsubscribe and the clean-up it posts to the work thread.
#include "enginelog.h"
#include "python/scriptguard.h"
#include "engineloops.h"
#include "motorlib/FormulaEnv.h"
#include "python/processmodules.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <Python.h>
#include <boost/asio/post.hpp>
#include <boost/thread/locks.hpp>

#include <memory>

namespace se {
namespace {

#if PY_VERSION_HEX >= 0x03070000
// The exception the stop raises in a running script: __main__.ForceInterrupt, which the start-up
// script defines, or KeyboardInterrupt without it. A new reference; with the interpreter lock.
PyObject* interruptException(PyObject* mainModule) {
    PyObject* interrupt = mainModule ? PyObject_GetAttrString(mainModule, "ForceInterrupt") : nullptr;
    if (interrupt) return interrupt;
    PyErr_Clear();
    KD_LOG_ERROR(engineLogger(), "Python Interrupt: __main__ has no ForceInterrupt, KeyboardInterrupt is raised instead");
    Py_INCREF(PyExc_KeyboardInterrupt);
    return PyExc_KeyboardInterrupt;
}

// Raises the interrupt in the work thread at its next step of Python code, provided the stopped
// strategy's script is what runs there, in the phase the stop was requested in: the thread waits
// for the interpreter lock, which the work thread gives up only between two steps of Python code,
// and looks under that lock.
void interruptPython(std::weak_ptr<Strategon> stopped, Strategon::StopPhase requestedIn, PyObject* mainModule,
                     unsigned long workThreadId) {
    KD_LOG_INFO(engineLogger(), "Python ForceInterrupt thread start");
    // Under the interpreter lock a finaliser of the script's objects may run here as well.
    pyguard::forbidProcessesOnThisThread();
    const PyGILState_STATE state = PyGILState_Ensure();
    const std::shared_ptr<Strategon> strategy = stopped.lock();
    if (strategy && strategy->isInterruptible(requestedIn)) {
        PyObject* interrupt = interruptException(mainModule);
        PyThreadState_SetAsyncExc(workThreadId, interrupt);
        Py_DECREF(interrupt);
    }
    KD_LOG_INFO(engineLogger(), "Python ForceInterrupt thread ended");
    PyGILState_Release(state);
}
#else
// The stopped strategy and the phase its stop was requested in.
struct InterruptRequest {
    std::weak_ptr<Strategon> stopped;
    Strategon::StopPhase requestedIn;
};

// Runs on the work thread at the running script's next check for pending calls; raises only when
// the stopped strategy's script is what runs, in the phase the stop was requested in. Owns its
// argument.
int quitPython(void* argument) {
    const std::unique_ptr<InterruptRequest> request(static_cast<InterruptRequest*>(argument));
    const std::shared_ptr<Strategon> strategy = request->stopped.lock();
    if (!strategy || !strategy->isInterruptible(request->requestedIn)) return 0;
    KD_LOG_INFO(engineLogger(), "Python Interrupt");
    PyErr_SetString(PyExc_KeyboardInterrupt, "策略被手动停止");
    return -1;
}
#endif

}  // namespace

void Strategon::interruptRunningScript() {
    // Only while another thread runs the script: a stop from inside the script's own call, on the
    // work thread, interrupts nothing.
    if (!m_formulaLock.isHeldByAnotherThread()) return;
    const std::weak_ptr<Strategon> self = weak_from_this();
    const StopPhase phase = m_eStopPhase;
#if PY_VERSION_HEX >= 0x03070000
    if (g_workThreadId == 0) {
        KD_LOG_ERROR(engineLogger(), "Python Interrupt failed to get thread id = 0");
    } else {
        // __main__ is kept from the first strategy's construction on and never released.
        const ProcessModules* modules = processModules();
        PyObject* mainModule = modules ? modules->main.ptr() : nullptr;
        const unsigned long workThreadId = g_workThreadId;
        startEngineTask("python_interrupt",
                        [self, phase, mainModule, workThreadId] { interruptPython(self, phase, mainModule, workThreadId); });
    }
#else
    auto* argument = new InterruptRequest{self, phase};
    if (Py_AddPendingCall(quitPython, argument) != 0) delete argument;  // the queue is full
#endif
    KD_LOG_INFO(engineLogger(), "requestId = {} Strategon unsubscribe:Py_AddPendingCall quitPython", m_strRequestId);
}

void Strategon::enterStopPhase(StopPhase phase) {
    m_eStopPhase = phase;
#if PY_VERSION_HEX >= 0x03070000
    if (g_workThreadId != 0) PyThreadState_SetAsyncExc(g_workThreadId, nullptr);
#endif
}

void Strategon::unsubscribe() {
    if (m_bTradeFuncEnabled)
        KD_LOG_INFO(engineLogger(), "Strategon::unsubscribe cp, requestID:{}", m_strRequestId);
    else
        KD_LOG_DEBUG(engineLogger(), "Strategon::unsubscribe cp, requestID:{}", m_strRequestId);
    m_bStopped = true;
    m_contextInfo.stop_requested.set(true);
    cancelTimers();
    {
        boost::shared_lock<boost::shared_mutex> subscriptions(m_subscriptionsLock);
        for (const auto& subscription : m_mapSubscriptions) subscription.second->unsubscribe();
    }
    interruptRunningScript();
    std::shared_ptr<Strategon> self = shared_from_this();  // std::bad_weak_ptr for an unowned strategy
    boost::asio::post(g_workLoop, [self] { self->runStopCleanup(); });
}

void Strategon::runStopCleanup() {
    // From here on an interrupt requested before is not raised, and one still pending for the work
    // thread is dropped: it would hit the stop function, or another strategy's script.
    enterStopPhase(StopPhase::CleaningUp);
    stop();
    {
        std::lock_guard<std::mutex> timers(m_timersLock);
        m_vecPollingTimers.clear();
        m_mapPyTimers.clear();
    }
    // The timer is touched on the work thread only; a tick already queued sees the stop and ends.
    boost::system::error_code error;
    m_pRefreshTimer->cancel(error);

    m_pCacheData->removeFormula(m_strRequestId);
    m_pCacheData->removeRequests(m_strRequestId);
    // The cache lets go of the callbacks, and with them of its references to this strategy.
    for (const auto& subscription : m_mapDataSubscriptions) {
        if (subscription.second == PythonCacheData::kSyncSequence)
            m_pCacheData->removeSyncCallback(subscription.first);
        else
            m_pCacheData->unsubscribeData(subscription.first, subscription.second);
    }
    for (const auto& subscription : m_contextInfo.data_requests)
        m_pCacheData->unsubscribeData(subscription.first, subscription.second);
    if (const std::shared_ptr<TradeCommander> commander = FormulaEnv::s_tradeCommander)
        commander->unSubscribeOrderError(m_strRequestId);
    m_tradePushHolders.clear();  // ends the push subscriptions
    // The last strategy of the process to stop also drops the cached series.
    m_pCacheData->clearCache();
    m_pCacheData->removeGmdSubscriptions(m_strRequestId);
    std::map<int64_t, boost::shared_ptr<Subscription>> released;  // destroyed after the lock
    {
        boost::unique_lock<boost::shared_mutex> subscriptions(m_subscriptionsLock);
        released.swap(m_mapSubscriptions);
    }
    m_pStdIoRedirect->tryFlush();
}

}  // namespace se
