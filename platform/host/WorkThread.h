#pragma once
// One named thread that runs the jobs posted to it one at a time, in the order posted.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace host {

class WorkThread {
public:
    explicit WorkThread(const std::string& name);
    // Jobs not yet started are dropped; a running one is waited for, except when the thread
    // destroys its own WorkThread (from inside a job): the thread then ends after that job and is
    // joined by utils::joinLeftThreads (LeftThreads.h).
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    // Queues the job and returns at once. A job must not throw.
    void post(std::function<void()> job);
    // Returns once every job posted before the call has run. Throws std::logic_error when called
    // from a job, which would wait for itself.
    void waitUntilIdle();
    // The jobs posted so far. Any thread.
    uint64_t postedCount() const;

private:
    // Queues the job; counted: it is one of postedCount's.
    void enqueue(std::function<void()> job, bool counted);

    struct Queue;  // shared with the thread, which may outlive this object (see the destructor)

    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};

}  // namespace host
