#include "loopthreads.h"

#include "enginelog.h"
#include "engineloops.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <signal.h>

#include <chrono>
#include <memory>
#include <utility>

namespace se {
namespace {

// How long the exit waits for the threads; a thread still busy then is left.
constexpr auto kExitGrace = std::chrono::seconds(2);

// Python 3.6 gives the thread that initialises it an alternate signal stack from its own heap, and
// the address sanitizer unmaps a thread's alternate stack as the thread ends, which fails on heap
// memory: a thread drops its alternate stack once it has left its loop (it handles no signal
// after that).
void dropAlternateSignalStack() {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
}

// Makes the logging objects the threads use before this object, so that they outlive it.
void prepareLogging() {
    engineLogger();
    outputLogger();
    for (const int level : {utils::LOG_DEBUG, utils::LOG_INFO, utils::LOG_WARN, utils::LOG_ERROR})
        utils::isEnabled(engineLogger(), level);
}

}  // namespace

LoopThreads::LoopThreads() { prepareLogging(); }

void LoopThreads::startLoop(boost::asio::io_service& loop, const char* name) {
    start(&loop, name, [&loop, name] { runLoopKeepingOn(loop, name); });
}

void LoopThreads::startTask(const char* name, std::function<void()> task) {
    std::vector<Started> ended;  // joined outside the lock
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            const bool done = !it->loop && it->ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (done) {
                ended.push_back(std::move(*it));
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& started : ended) started.thread.join();
    start(nullptr, name, std::move(task));
}

void LoopThreads::start(boost::asio::io_service* loop, const char* name, std::function<void()> body) {
    auto ended = std::make_shared<std::promise<void>>();
    Started started{loop, name, ended->get_future(), {}};
    started.thread = boost::thread([name, ended, body = std::move(body)] {
        utils::setThreadName(name);
        body();
        dropAlternateSignalStack();
        ended->set_value();
    });
    std::lock_guard<std::mutex> lock(m_lock);
    m_threads.push_back(std::move(started));
}

LoopThreads::~LoopThreads() {
    std::vector<Started> threads;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        threads.swap(m_threads);
    }
    for (const auto& started : threads)
        if (started.loop) started.loop->stop();
    const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
    for (auto& started : threads) {
        // A loop's own task may end the process: its thread cannot wait for itself.
        if (started.thread.get_id() == boost::this_thread::get_id()) {
            started.thread.detach();
        } else if (started.ended.wait_until(deadline) == std::future_status::ready) {
            started.thread.join();
        } else {
            KD_LOG_WARN(engineLogger(), "{} still runs a task at exit (a script blocked outside the engine's "
                        "reach); the exit goes on without it", started.name);
            started.thread.detach();
        }
    }
}

}  // namespace se
