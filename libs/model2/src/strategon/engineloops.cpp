#include "engineloops.h"

#include "enginelog.h"
#include "errortext.h"
#include "loopthreads.h"
#include "utils/Log.h"

#include <Python.h>
#include <pythread.h>

#include <utility>

namespace {

// A loop with the guard that keeps its run() from returning for lack of work.
struct GuardedLoop {
    boost::asio::io_service loop;
    boost::asio::io_service::work guard{loop};
};

// Made on the heap and never freed: the tasks still queued at exit stay there, never run nor
// destroyed (a strategy timer's would log from its destructor).
boost::asio::io_service& makeLoop() { return (new GuardedLoop())->loop; }

// The threads of the loops and of the engine's tasks. Made when the loops start, so the exit
// stops them before every static object made earlier goes.
se::LoopThreads& engineThreads() {
    static se::LoopThreads threads;
    return threads;
}

}  // namespace

boost::asio::io_service& g_workLoop = makeLoop();
boost::asio::io_service& g_tradeLoop = makeLoop();
boost::asio::io_service& g_callbackLoop = makeLoop();
boost::asio::io_service& g_outputLoop = makeLoop();

unsigned long g_workThreadId = 0;

namespace se {

void runLoopKeepingOn(boost::asio::io_service& loop, const std::string& name) {
    for (;;) {
        try {
            loop.run();
            return;
        } catch (...) {
            // run() may be called again after a handler threw; the handlers queued behind it stay.
            KD_LOG_ERROR(engineLogger(), "{}: a task ended with an exception and was dropped: {}", name,
                         currentErrorText());
        }
    }
}

void startEngineThreads() {
    LoopThreads& threads = engineThreads();
    threads.startLoop(g_workLoop, "python_work_thread");
    threads.startLoop(g_tradeLoop, "python_trade_thread");
    threads.startLoop(g_callbackLoop, "python_callback_thread");
    threads.startLoop(g_outputLoop, "python_output_thread");
    // A loop runs its first task once its thread carries its name.
    for (boost::asio::io_service* loop : {&g_tradeLoop, &g_callbackLoop, &g_outputLoop})
        runOnLoop<bool>(*loop, [] { return true; });
    // The ident that PyThreadState_SetAsyncExc matches, read on the work thread itself.
    g_workThreadId = runOnLoop<unsigned long>(g_workLoop, [] { return static_cast<unsigned long>(PyThread_get_thread_ident()); });
}

void startEngineTask(const char* name, std::function<void()> task) { engineThreads().startTask(name, std::move(task)); }

}  // namespace se
