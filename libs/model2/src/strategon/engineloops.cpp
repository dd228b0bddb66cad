#include "engineloops.h"

#include "enginelog.h"
#include "errortext.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <Python.h>
#include <pythread.h>
#include <boost/thread/thread.hpp>

namespace {

// A loop with the guard that keeps its run() from returning for lack of work.
struct GuardedLoop {
    boost::asio::io_service loop;
    boost::asio::io_service::work guard{loop};
};

// Made on the heap and never freed: the threads are still inside run() while the process exits.
boost::asio::io_service& makeLoop() { return (new GuardedLoop())->loop; }

// Starts the thread of one loop and returns once the thread has named itself.
void startLoopThread(boost::asio::io_service& loop, const char* name) {
    auto named = std::make_shared<std::promise<void>>();
    std::future<void> ready = named->get_future();
    boost::thread thread([&loop, name, named] {
        utils::setThreadName(name);
        named->set_value();
        se::runLoopKeepingOn(loop, name);
    });
    thread.detach();
    ready.get();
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
    startLoopThread(g_workLoop, "python_work_thread");
    startLoopThread(g_tradeLoop, "python_trade_thread");
    startLoopThread(g_callbackLoop, "python_callback_thread");
    startLoopThread(g_outputLoop, "python_output_thread");
    // The ident that PyThreadState_SetAsyncExc matches, read on the work thread itself.
    g_workThreadId = runOnLoop<unsigned long>(g_workLoop, [] { return static_cast<unsigned long>(PyThread_get_thread_ident()); });
}

}  // namespace se
