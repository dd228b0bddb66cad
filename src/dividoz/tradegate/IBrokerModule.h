#pragma once
// The contract between a gateway program and a broker module library. A library exports one
// unmangled factory, createBrokerModuleInstance, that returns a new module object, which the
// program owns from then on and deletes through the virtual destructor. The program calls, in
// this order: setRPCEngine, init, setIoService, setStatusGetter, setRPCServer (only after init
// succeeded), then request any number of times from the RPC engine's threads. A module answers
// every request on the given connection under its sequence number itself, at any later time.
#include <bson/bson.hpp>

#include <boost/asio/io_service.hpp>
#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace net {
class NetConnection;
class RPCEngine;
class RPCServer;
}  // namespace net

namespace utils {
class Configuration;
}

namespace broker {

class IBrokerModule {
public:
    // The program's market-status documents; callable from any thread.
    typedef boost::function<std::vector<bson::BSONObj>()> StatusGetter;

    // The virtual operations keep the slot order every broker module library is built with: a
    // module built against another copy of this interface calls the same operation from each
    // slot. Never reorder them, and never add one between them.
    virtual ~IBrokerModule() = default;

    // True when the module is ready to take requests; false makes the program drop it.
    virtual bool init(const boost::shared_ptr<utils::Configuration>& configuration) = 0;
    // A slot of an operation neither program calls; does nothing.
    virtual void unusedSlot3() {}
    // function names the broker function; accountKey is "<platform id>_<broker id>_<account id>".
    virtual void request(const std::string& function, const std::string& accountKey, const bson::BSONObj& params,
                         long long seq, const boost::shared_ptr<net::NetConnection>& connection) = 0;
    // A client connection of the program was lost.
    virtual void onError(const bson::BSONObj& error, const std::string& moduleKey, long long seq,
                         const boost::shared_ptr<net::NetConnection>& connection) = 0;
    // A slot of an operation neither program calls; does nothing.
    virtual void unusedSlot6() {}
    // A market-status document of the program.
    virtual void pushData(const bson::BSONObj& document) = 0;
    // The module's own server, not started yet: the module registers what it needs on it here.
    virtual void setRPCServer(const boost::shared_ptr<net::RPCServer>& server) = 0;
    // The program's RPC engine, already initialised; first of all calls.
    virtual void setRPCEngine(net::RPCEngine* engine) = 0;

    // Defined here, so the program's copy runs: the loop of the module's server, kept from running
    // out of work while the module lives. The loop's owner must keep it alive as long as the module.
    void setIoService(const boost::shared_ptr<boost::asio::io_service>& loop) {
        m_ioService = loop;
        m_work = boost::make_shared<boost::asio::io_service::work>(*loop);
    }
    void setStatusGetter(StatusGetter getter) { m_statusGetter = std::move(getter); }

protected:
    boost::shared_ptr<boost::asio::io_service> m_ioService;
    boost::shared_ptr<boost::asio::io_service::work> m_work;
    StatusGetter m_statusGetter;
};

}  // namespace broker

// The export every module library defines.
extern "C" broker::IBrokerModule* createBrokerModuleInstance();
