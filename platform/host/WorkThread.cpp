#include "WorkThread.h"

#include "utils/LeftThreads.h"
#include "utils/ThreadName.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace host {

struct WorkThread::Queue {
    std::mutex lock;  // jobs, stopping
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    uint64_t posted = 0;  // by post
};

WorkThread::WorkThread(const std::string& name) : m_queue(std::make_shared<Queue>()) {
    m_thread = std::thread([queue = m_queue, name] {
        utils::setThreadName(name);
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(queue->lock);
                queue->wake.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
                if (queue->stopping) return;
                job = std::move(queue->jobs.front());
                queue->jobs.pop_front();
            }
            job();
        }
    });
}

WorkThread::~WorkThread() {
    std::deque<std::function<void()>> dropped;  // destroyed without the lock: a job may own anything
    {
        std::lock_guard<std::mutex> lock(m_queue->lock);
        m_queue->stopping = true;
        dropped.swap(m_queue->jobs);
    }
    m_queue->wake.notify_one();
    if (m_thread.get_id() == std::this_thread::get_id())
        utils::joinLater(std::move(m_thread));  // it ends after this job
    else
        m_thread.join();
}

void WorkThread::post(std::function<void()> job) { enqueue(std::move(job), true); }

void WorkThread::enqueue(std::function<void()> job, bool counted) {
    // Once the lock is released the job may run and destroy this object: the queue is held here
    // until the thread has been woken.
    const std::shared_ptr<Queue> queue = m_queue;
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        queue->jobs.push_back(std::move(job));
        if (counted) ++queue->posted;
    }
    queue->wake.notify_one();
}

uint64_t WorkThread::postedCount() const {
    std::lock_guard<std::mutex> lock(m_queue->lock);
    return m_queue->posted;
}

void WorkThread::waitUntilIdle() {
    if (m_thread.get_id() == std::this_thread::get_id())
        throw std::logic_error("WorkThread::waitUntilIdle: called from one of the thread's own jobs");
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    enqueue([reached] { reached->set_value(); }, false);  // a wait is no job of the thread's users
    done.wait();
}

}  // namespace host
