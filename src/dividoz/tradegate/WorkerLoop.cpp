#include "WorkerLoop.h"

#include "utils/KDError.h"
#include "utils/LeftThreads.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <exception>

namespace broker {

WorkerLoop::WorkerLoop(int threads, const std::string& namePrefix)
    : m_work(new boost::asio::executor_work_guard<boost::asio::io_service::executor_type>(m_loop.get_executor())) {
    try {
        for (int i = 0; i < threads; ++i) m_threads.emplace_back(&WorkerLoop::run, this, i, namePrefix);
    } catch (...) {
        stop();
        throw;
    }
}

WorkerLoop::~WorkerLoop() { stop(); }

void WorkerLoop::stop() {
    m_work.reset();
    m_loop.stop();
    for (std::thread& thread : m_threads) {
        if (!thread.joinable()) continue;
        if (thread.get_id() == std::this_thread::get_id())
            utils::joinLater(std::move(thread));  // it leaves the stopped loop after this handler
        else
            thread.join();
    }
    m_threads.clear();
    // Handlers already due (the aborted operations of a stopped server) run once more here, so
    // that what they hold - a listener, a connection, and through them the server's table - is
    // released now rather than kept in a ring with the loop's owner.
    m_loop.restart();
    try {
        m_loop.poll();
    } catch (...) {
        KD_LOG_ERROR(g_KDStdLogger, "a handler failed while the loop was drained");
    }
}

void WorkerLoop::run(int index, const std::string& name) {
    utils::setThreadName(name + std::to_string(index));
    // A handler that throws must not take a worker with it: log it and go on running.
    while (true) {
        try {
            m_loop.run();
            return;
        } catch (const std::exception& e) {
            KD_LOG_ERROR(g_KDStdLogger, "a handler on the loop of {0} failed: {1}", name, e.what());
        } catch (const utils::KDError& e) {
            KD_LOG_ERROR(g_KDStdLogger, "a handler on the loop of {0} failed: {1} {2}", name, e.errorID(),
                         e.errorMsg());
        } catch (...) {
            KD_LOG_ERROR(g_KDStdLogger, "a handler on the loop of {0} failed with an unknown exception", name);
        }
    }
}

}  // namespace broker
