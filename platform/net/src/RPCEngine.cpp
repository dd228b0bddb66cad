/*
 * Runs one event loop on a pool of worker threads and creates the servers and named strands that
 * share it. init starts the workers once; a work guard keeps them running while the loop is idle.
 * stop closes the servers, waits for their connections to report the loss, then ends the loop and
 * joins the workers, which releases whoever is blocked in join. An engine that has been stopped
 * cannot be started again.
 */
#include "net/RPCEngine.h"

#include "NetLog.h"
#include "net/NetError.h"
#include "net/RPCServer.h"
#include "utils/Configuration.h"
#include "utils/KDError.h"
#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <boost/make_shared.hpp>

#include <cassert>
#include <exception>

namespace net {

RPCEngine::RPCEngine()
    : m_loop(boost::make_shared<boost::asio::io_service>()),
      m_work(new boost::asio::executor_work_guard<boost::asio::io_service::executor_type>(m_loop->get_executor())) {}

RPCEngine::~RPCEngine() { stop(); }

void RPCEngine::init(const boost::shared_ptr<utils::Configuration>& configuration) {
    init(configuration ? readNetSettings(*configuration) : NetSettings());
}

void RPCEngine::init(const NetSettings& settings) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bInitialised || m_bStopped) return;
    m_bInitialised = true;
    m_settings = settings;
    for (int i = 0; i < settings.m_nThreads; ++i) m_threads.emplace_back(&RPCEngine::runWorker, this, i);
    m_bRunning = true;
}

void RPCEngine::runWorker(int index) {
    utils::setThreadName("rpc_engine_" + std::to_string(index));
    // A handler that throws must not take a worker with it: log it and go on running.
    while (true) {
        try {
            m_loop->run();
            // run returns normally once the loop is stopped or out of work; the guard rules out
            // the latter until stop drops it. After an exception the loop can be run again without
            // a restart.
            return;
        } catch (const std::exception& e) {
            KD_LOG_ERROR(netLogger(), "a handler on the engine's loop failed: {0}", e.what());
        } catch (const utils::KDError& e) {
            KD_LOG_ERROR(netLogger(), "a handler on the engine's loop failed: {0} {1}", e.errorID(), e.errorMsg());
        } catch (...) {
            KD_LOG_ERROR(netLogger(), "a handler on the engine's loop failed with an unknown exception");
        }
    }
}

void RPCEngine::join() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Joins no thread itself but waits for stop to finish doing so; it returns at once when no
    // workers were ever started.
    m_threadsEnded.wait(lock, [this] { return !m_bRunning; });
}

void RPCEngine::stop() {
    // Held for the whole shutdown, so a second caller returns after the first has finished, not
    // while workers are still running.
    std::lock_guard<std::mutex> stopLock(m_stopMutex);
    std::vector<boost::weak_ptr<RPCServer>> servers;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopped) return;
        m_bStopped = true;
        // Moved out under the lock and used without it: a handler that calls getStrand or settings
        // during the shutdown would otherwise block on m_mutex while stop waits for that handler.
        servers.swap(m_servers);
        threads.swap(m_threads);
    }
    std::vector<boost::shared_ptr<RPCServer>> stopped;
    for (const auto& weak : servers)
        if (boost::shared_ptr<RPCServer> server = weak.lock()) {
            server->stop();
            stopped.push_back(std::move(server));
        }
    // The closes are queued on the loop as "onError" events: they run before the loop stops.
    if (!threads.empty())
        for (const auto& server : stopped) server->waitForConnectionsLost();
    m_work.reset();
    m_loop->stop();
    for (std::thread& thread : threads) {
        // A thread cannot join itself, so stop must not be called from a handler on this loop.
        assert(thread.get_id() != std::this_thread::get_id());
        thread.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bRunning = false;
    }
    m_threadsEnded.notify_all();
}

boost::shared_ptr<boost::asio::io_service::strand> RPCEngine::getStrand(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new name gets an empty entry that the next line fills. Later calls with that name share
    // the strand, so handlers dispatched through it do not run at the same time.
    boost::shared_ptr<boost::asio::io_service::strand>& strand = m_strands[name];
    if (!strand) strand = boost::make_shared<boost::asio::io_service::strand>(*m_loop);
    return strand;
}

boost::shared_ptr<RPCServer> RPCEngine::createRPCServer(const std::string& tag, const std::string& name) {
    unsigned short port = 0;
    if (!tag.empty()) {
        std::size_t used = 0;
        unsigned long value = 0;
        try {
            value = std::stoul(tag, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoul stops at the first character that is not a digit: "80x" gives 80 with used 2, but
        // the size is 3, so it is refused. "-1" wraps to a huge value and fails the range test. An
        // empty tag skips the parsing and leaves port 0, for which the system picks a free port.
        if (used != tag.size() || value > 65535)
            throw utils::KDError(NET_BAD_ADDRESS, "server tag \"" + tag + "\" is not a port number");
        port = static_cast<unsigned short>(value);
    }
    const boost::shared_ptr<RPCServer> server =
        boost::make_shared<RPCServer>(*m_loop, name, "127.0.0.1", port, true, RPCFuncTable());
    server->m_pEngine = this;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept as a weak reference: the caller owns the server, and stop passes over those already
    // gone.
    m_servers.push_back(server);
    return server;
}

NetSettings RPCEngine::settings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

}  // namespace net
