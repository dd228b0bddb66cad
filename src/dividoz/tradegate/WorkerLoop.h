#pragma once
// An event loop with its own worker threads: the loop of a gateway program's RPC server. The
// threads run the loop from construction on; a work guard keeps them from returning while it is
// idle. stop() releases the guard, stops the loop and joins the threads, so they are gone before
// the loop is; whatever runs on the loop (a server, its connections) must be stopped and released
// before that.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_service.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace broker {

class WorkerLoop {
public:
    // Starts `threads` threads named namePrefix + index. Throws std::system_error when the system
    // refuses a thread (the ones started are stopped first).
    WorkerLoop(int threads, const std::string& namePrefix);
    ~WorkerLoop();  // stop()
    WorkerLoop(const WorkerLoop&) = delete;
    WorkerLoop& operator=(const WorkerLoop&) = delete;

    boost::asio::io_service& loop() { return m_loop; }

    // Idempotent. Handlers already due then run once on the calling thread; work not yet due is
    // destroyed with the loop. From a worker of the loop itself that worker ends after its handler
    // and is joined by utils::joinLeftThreads (LeftThreads.h).
    void stop();

private:
    void run(int index, const std::string& name);

    boost::asio::io_service m_loop;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_service::executor_type>> m_work;
    std::vector<std::thread> m_threads;
};

}  // namespace broker
