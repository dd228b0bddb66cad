#pragma once
#include "net/NetSettings.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace utils {
class Configuration;
}

namespace net {

class RPCServer;

// The process-wide engine, utils::CSingletonT<RPCEngine>::instance(): one event loop run by its
// worker threads, the named strands on that loop, and the RPC servers of broker modules.
// Every operation is thread-safe.
class RPCEngine {
public:
    RPCEngine();
    ~RPCEngine();  // stop()
    RPCEngine(const RPCEngine&) = delete;
    RPCEngine& operator=(const RPCEngine&) = delete;

    // Reads the settings ([net], NetSettings) and starts the worker threads ("rpc_engine_<i>").
    // Only the first call of either form counts; an empty configuration gives the defaults.
    void init(const boost::shared_ptr<utils::Configuration>& configuration);
    void init(const NetSettings& settings);

    // Blocks until the worker threads have ended (after stop()); at once when none were started.
    void join();

    // Stops the module servers and waits until each of their connections has reported "onError",
    // then releases the loop's work guard, stops the loop and joins every worker; other work still
    // queued is dropped. Idempotent. Not from the engine's own threads.
    void stop();

    // The strand of that name on the engine's loop: the same strand for the same name.
    boost::shared_ptr<boost::asio::io_service::strand> getStrand(const std::string& name);

    // A server for a broker module on the engine's loop, bound to 127.0.0.1 (never to all
    // interfaces) at the port that `tag` gives in decimal, or at a free port when the tag is empty.
    // Its engine is this one; the caller starts it. Throws utils::KDError when the tag is not a
    // port number or nothing can be bound.
    boost::shared_ptr<RPCServer> createRPCServer(const std::string& tag, const std::string& name);

    // The engine's loop. The shared handle may be kept (a module keeps it to post work); the loop
    // lives as long as the last handle.
    boost::asio::io_service& getIoService() { return *m_loop; }
    boost::shared_ptr<boost::asio::io_service> getIoServicePtr() const { return m_loop; }

    // The settings init read (the defaults before).
    NetSettings settings() const;

private:
    void runWorker(int index);

    const boost::shared_ptr<boost::asio::io_service> m_loop;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_service::executor_type>> m_work;

    mutable std::mutex m_mutex;  // guards everything below
    NetSettings m_settings;
    bool m_bInitialised = false;
    bool m_bRunning = false;  // workers started and not yet joined
    bool m_bStopped = false;
    std::vector<std::thread> m_threads;
    std::map<std::string, boost::shared_ptr<boost::asio::io_service::strand>> m_strands;
    std::vector<boost::weak_ptr<RPCServer>> m_servers;
    std::condition_variable m_threadsEnded;

    std::mutex m_stopMutex;  // one stop at a time
};

}  // namespace net
