#pragma once
// The relay program's one server object. Clients on 127.0.0.1 call one RPC function,
// "future_trade", naming a broker function and carrying its record; the relay hands the record to
// the broker module of the record's (platform, broker) pair - a "login" loads the module on first
// use - on one of two strands of the RPC engine ("order_relay"), and the module answers the client.
// The relay answers by itself only "queryExchangeStatus" (from its market-status list) and every
// failure, with {"success": false, "error": text} as an error reply.
//
// Once a second a tick asks "../luaScripts/MarketTime.lua" (getStatus with the time of day,
// hhmmss) for every market's trading status, replaces the status list and hands the documents that
// changed to every loaded module (pushData, on the module's loop). A lost client is told to every
// loaded module (onError, on the module's loop).
//
// A connection's requests other than "login" and "queryExchangeStatus" go through only for an
// account whose login was forwarded on the same connection; the module checks the login itself.
//
// Threads: the handlers run on the relay's five worker threads, the module calls on the strands,
// the ticks on the engine's threads (one at a time), onError and pushData on the modules' loops.
// Locks: the loader's module lock (exclusive for a whole load), the status lock (exclusive only to
// replace the list).
//
// Lifetime: made with boost::make_shared, then init() and start(); shutdown() once the engine has
// stopped, before the object goes.
#include "ConnectionLogins.h"
#include "IStatusSource.h"
#include "MarketStatusBoard.h"
#include "ModuleLoader.h"
#include "WorkerLoop.h"
#include "luaconfig.h"

#include <bson/bson.hpp>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <memory>
#include <string>
#include <vector>

namespace net {
class NetConnection;
class RPCEngine;
class RPCServer;
}  // namespace net

namespace broker {

class COrderRelay final : public boost::enable_shared_from_this<COrderRelay>, public IStatusSource {
public:
    typedef boost::shared_ptr<net::NetConnection> ConnectionPtr;

    // engine: initialised; it runs the strands, the ticks and the modules and must outlive the
    // object. Starts the five worker threads and reads the market-time script.
    explicit COrderRelay(net::RPCEngine& engine);
    ~COrderRelay();  // shutdown()
    COrderRelay(const COrderRelay&) = delete;
    COrderRelay& operator=(const COrderRelay&) = delete;

    // Binds the RPC server at [broker] port of "../config/broker.ini" (writing the bound port back
    // when the file says otherwise), registers "future_trade", "onConnected" and "onError", runs the
    // first tick (the status list is filled when init returns) and arms the next, and takes the
    // strands. Does not start the server. Throws utils::KDError when nothing can be bound.
    void init();
    // Starts accepting clients.
    void start();
    // Stops the RPC server (each connection reports "onError" first), the ticks and the event
    // loop. Idempotent; not from a worker of the loop.
    void shutdown();

    unsigned short port() const;

    // The registered handlers; each returns the empty document (the answers go out by themselves).
    bson::BSONObj onFutureTrade(const bson::BSONObj& request, long long seq, const ConnectionPtr& connection);
    // Logs the client and keeps [broker] port equal to the bound port.
    bson::BSONObj onConnected(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection);
    // Logs the lost client, forgets its logins and tells every loaded module.
    bson::BSONObj onError(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection);

    // A copy of the status list, from any thread.
    std::vector<bson::BSONObj> getStatusList() const override;

private:
    typedef boost::shared_ptr<boost::asio::io_service::strand> StrandPtr;

    // A client connection as the calls posted on the engine's loop keep it: together with the
    // relay's loop, which it must not outlive (members go in reverse order), so that a call left
    // queued on the stopped engine can be dropped at any time.
    struct HeldConnection {
        std::shared_ptr<WorkerLoop> loop;
        ConnectionPtr connection;
    };

    // The item of a loaded module; throws std::runtime_error with the reason when the load fails.
    boost::shared_ptr<TModuleItem> loadModule(const std::string& moduleKey);
    // On the module's loop: the module's onError, when the key still has a module.
    void notifyModuleError(const std::string& moduleKey, const bson::BSONObj& params, long long seq,
                           const ConnectionPtr& connection);
    // On a strand: the status answer for "queryExchangeStatus", the module's request otherwise.
    void doRequest(const boost::shared_ptr<TModuleItem>& item, const std::string& function,
                   const std::string& moduleAccountKey, const bson::BSONObj& params, long long seq,
                   const ConnectionPtr& connection);
    // Logs (ERROR) and sends the error reply with message + outsideText; outsideText (from a module
    // or the configuration) is converted from GBK to UTF-8 when [broker] gbk_2_utf8 says so.
    void handleError(const std::string& message, const std::string& outsideText, long long seq,
                     const ConnectionPtr& connection);

    // One tick, then the next one armed; a set error code (a cancelled wait) ends the chain.
    void onNtpTimer(const boost::system::error_code& error);
    void tick();

    const std::shared_ptr<WorkerLoop> m_workers;  // first member: the loop goes last
    net::RPCEngine& m_engine;
    boost::shared_ptr<net::RPCServer> m_rpcServer;  // written by init, read only afterwards
    std::unique_ptr<ModuleLoader> m_loader;         // made by init: it holds this object weakly
    ConnectionLogins m_logins;
    StrandPtr m_orderStrand;
    StrandPtr m_queryStrand;

    luabase::LuaConfig m_marketTime;
    MarketStatusBoard m_board;  // touched only by the ticks
    boost::shared_ptr<boost::asio::deadline_timer> m_statusTimer;
    mutable boost::shared_mutex m_statusLock;  // guards m_statusList; the ticks read it without
    std::vector<bson::BSONObj> m_statusList;
};

}  // namespace broker
