// Stopping a run: the host's unsubscribe and the clean-up it posts to the work thread.
#include "enginelog.h"
#include "engineloops.h"
#include "python/processmodules.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <Python.h>
#include <boost/asio/post.hpp>

#include <thread>

namespace se {
namespace {

#if PY_VERSION_HEX >= 0x03070000
// Raises __main__.ForceInterrupt in the work thread at its next step of Python code. The thread
// waits for the interpreter lock, which the work thread gives up only between two such steps.
void interruptPython(PyObject* mainModule, unsigned long workThreadId) {
    KD_LOG_INFO(engineLogger(), "Python ForceInterrupt thread start");
    const PyGILState_STATE state = PyGILState_Ensure();
    PyObject* interrupt = mainModule ? PyObject_GetAttrString(mainModule, "ForceInterrupt") : nullptr;
    if (!interrupt) PyErr_Clear();  // no such class: nothing is raised, a pending interrupt is cleared
    PyThreadState_SetAsyncExc(workThreadId, interrupt);
    Py_XDECREF(interrupt);
    KD_LOG_INFO(engineLogger(), "Python ForceInterrupt thread ended");
    PyGILState_Release(state);
}
#else
// Runs on the work thread at the running script's next check for pending calls.
int quitPython(void*) {
    KD_LOG_INFO(engineLogger(), "Python Interrupt");
    PyErr_SetString(PyExc_KeyboardInterrupt, "策略被手动停止");
    return -1;
}
#endif

}  // namespace

void Strategon::interruptRunningScript() {
    // try_lock succeeds on a free lock and on one this thread holds (a stop from inside the
    // script's own call): the script is interrupted only while another thread runs it.
    if (m_formulaLock.try_lock()) {
        m_formulaLock.unlock();
        return;
    }
#if PY_VERSION_HEX >= 0x03070000
    if (g_workThreadId == 0) {
        KD_LOG_ERROR(engineLogger(), "Python Interrupt failed to get thread id = 0");
    } else {
        // __main__ is kept from the first strategy's construction on and never released.
        const ProcessModules* modules = processModules();
        std::thread(interruptPython, modules ? modules->main.ptr() : nullptr, g_workThreadId).detach();
    }
#else
    Py_AddPendingCall(quitPython, nullptr);
#endif
    KD_LOG_INFO(engineLogger(), "requestId = {} Strategon unsubscribe:Py_AddPendingCall quitPython", m_strRequestId);
}

void Strategon::unsubscribe() {
    if (m_bTradeFuncEnabled)
        KD_LOG_INFO(engineLogger(), "Strategon::unsubscribe cp, requestID:{}", m_strRequestId);
    else
        KD_LOG_DEBUG(engineLogger(), "Strategon::unsubscribe cp, requestID:{}", m_strRequestId);
    m_bStopped = true;
    m_contextInfo.stop_requested.set(true);
    interruptRunningScript();
    std::shared_ptr<Strategon> self = shared_from_this();  // std::bad_weak_ptr for an unowned strategy
    boost::asio::post(g_workLoop, [self] { self->runStopCleanup(); });
}

void Strategon::runStopCleanup() {
    stop();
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
    // The last strategy of the process to stop also drops the cached series.
    m_pCacheData->clearCache();
    m_pCacheData->removeGmdSubscriptions(m_strRequestId);
    m_pStdIoRedirect->tryFlush();
}

}  // namespace se
