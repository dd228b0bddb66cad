#pragma once
// Threads of the engine that the process's exit stops and joins: each runs an event loop of the
// engine or one task, on a boost::thread of its own. The owner is a static object, made before
// the threads it starts, so the exit destroys it before the static objects made earlier (the
// engine's loggers among them, which its constructor makes first): its destructor stops the
// loops and waits for each thread to end, the loops' after the task each is running. A thread
// may be blocked in a strategy's script, code the engine does not control: the wait is bounded
// (2 seconds for all of them), and a thread still running then is left with a WARN line.
#include <boost/asio/io_service.hpp>
#include <boost/thread/thread.hpp>

#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace se {

class LoopThreads {
public:
    LoopThreads();
    ~LoopThreads();
    LoopThreads(const LoopThreads&) = delete;
    LoopThreads& operator=(const LoopThreads&) = delete;

    // Starts a thread that names itself `name`, then runs the loop until it stops
    // (se::runLoopKeepingOn); a task posted to the loop runs after the naming. It returns at once,
    // as the library's load calls it under the loader's lock, which the naming takes too. The loop
    // must outlive this object; what is still queued on it at exit is never run. Throws
    // boost::thread_resource_error when the thread cannot be started.
    void startLoop(boost::asio::io_service& loop, const char* name);

    // Starts a thread that names itself `name` and runs task; the threads of tasks that have
    // ended are joined here first. Any thread. Throws boost::thread_resource_error.
    void startTask(const char* name, std::function<void()> task);

private:
    struct Started {
        boost::asio::io_service* loop;  // nullptr for a task
        const char* name;
        std::future<void> ended;  // ready once the thread has left its loop or task
        boost::thread thread;
    };
    void start(boost::asio::io_service* loop, const char* name, std::function<void()> body);

    std::mutex m_lock;  // m_threads
    std::vector<Started> m_threads;
};

}  // namespace se
