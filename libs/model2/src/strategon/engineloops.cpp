#include "engineloops.h"

#include "enginelog.h"
#include "errortext.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <Python.h>
#include <pythread.h>
#include <boost/thread/thread.hpp>

#include <signal.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace {

// How long the exit waits for the tasks the loops are running; a thread still busy then is left.
constexpr auto kExitGrace = std::chrono::seconds(2);

// A loop with the guard that keeps its run() from returning for lack of work.
struct GuardedLoop {
    boost::asio::io_service loop;
    boost::asio::io_service::work guard{loop};
};

// Python 3.6 gives the thread that initialises it an alternate signal stack from its own heap, and
// the address sanitizer unmaps a thread's alternate stack as the thread ends, which fails on heap
// memory: a loop thread drops its alternate stack once it has left its loop (it handles no signal
// after that).
void dropAlternateSignalStack() {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
}

// Made on the heap and never freed: the tasks still queued at exit stay there, never run nor
// destroyed (a strategy timer's would log from its destructor).
boost::asio::io_service& makeLoop() { return (new GuardedLoop())->loop; }

// The loop threads. Made when they start, so the exit destroys it before every static object made
// earlier, the loggers among them: it stops the loops and waits for the tasks they are running, so
// that no loop thread runs while those objects go.
class LoopThreads {
public:
    LoopThreads() = default;
    LoopThreads(const LoopThreads&) = delete;
    LoopThreads& operator=(const LoopThreads&) = delete;

    // Starts the thread of one loop and returns once the thread has named itself.
    void start(boost::asio::io_service& loop, const char* name) {
        auto named = std::make_shared<std::promise<void>>();
        auto ended = std::make_shared<std::promise<void>>();
        std::future<void> ready = named->get_future();
        Started started{&loop, name, ended->get_future(), {}};
        started.thread = boost::thread([&loop, name, named, ended] {
            utils::setThreadName(name);
            named->set_value();
            se::runLoopKeepingOn(loop, name);
            dropAlternateSignalStack();
            ended->set_value();
        });
        m_threads.push_back(std::move(started));
        ready.get();
    }

    ~LoopThreads() {
        for (const auto& started : m_threads) started.loop->stop();
        const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
        for (auto& started : m_threads) {
            // A loop's own task may end the process: its thread cannot wait for itself.
            if (started.thread.get_id() == boost::this_thread::get_id()) {
                started.thread.detach();
            } else if (started.ended.wait_until(deadline) == std::future_status::ready) {
                started.thread.join();
            } else {
                KD_LOG_WARN(se::engineLogger(), "{} still runs a task at exit; the exit goes on without it", started.name);
                started.thread.detach();
            }
        }
    }

private:
    struct Started {
        boost::asio::io_service* loop;
        const char* name;
        std::future<void> ended;  // ready once the thread has left its loop
        boost::thread thread;
    };
    std::vector<Started> m_threads;
};

// Makes the logging objects the loop threads use before the threads exist, so that they outlive them.
void prepareLogging() {
    se::engineLogger();
    se::outputLogger();
    for (const int level : {utils::LOG_DEBUG, utils::LOG_INFO, utils::LOG_WARN, utils::LOG_ERROR})
        utils::isEnabled(se::engineLogger(), level);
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
    prepareLogging();
    static LoopThreads threads;
    threads.start(g_workLoop, "python_work_thread");
    threads.start(g_tradeLoop, "python_trade_thread");
    threads.start(g_callbackLoop, "python_callback_thread");
    threads.start(g_outputLoop, "python_output_thread");
    // The ident that PyThreadState_SetAsyncExc matches, read on the work thread itself.
    g_workThreadId = runOnLoop<unsigned long>(g_workLoop, [] { return static_cast<unsigned long>(PyThread_get_thread_ident()); });
}

}  // namespace se
