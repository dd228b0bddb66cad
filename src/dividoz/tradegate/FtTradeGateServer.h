#pragma once
// The gateway program's one server object. It owns the program's event loop with five worker
// threads, on which its RPC server on 127.0.0.1 runs the request handlers and connection events,
// the module loader with its module map, and the two strands of the RPC engine ("trade_gate") on
// which the module calls run: orders and cancels on the order strand, logins and queries on the
// query strand. Each handler finds the module of the request's (platform, broker) pair - only
// login loads one - turns the record into the module's document and posts the call; the module
// answers the client itself. A request that cannot be forwarded is answered at once with code
// 10004 and an ERROR line.
//
// Orders, cancels and queries go through only for an account whose login was forwarded on the
// same connection (ConnectionLogins); the module checks the login itself.
//
// Lifetime: made with boost::make_shared (init registers handlers holding it), then init(). The
// RPC server's table holds the object and the object holds the server, so the object lives until
// shutdown() breaks that ring; call it once the engine has stopped, before the object goes.
#include "ConnectionLogins.h"
#include "IStatusSource.h"
#include "ModuleLoader.h"
#include "ModuleRequests.h"
#include "WorkerLoop.h"
#include "rpc_fttradegate_server.h"

#include <boost/asio/io_context_strand.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <memory>
#include <string>
#include <vector>

namespace net {
class RPCEngine;
}

namespace broker {

class CFtTradeGateServer final : public kdservice::rpc_FtTradeGate_server, public IStatusSource {
public:
    // engine: initialised; it runs the strands and the modules and must outlive the object.
    // Starts the five worker threads.
    explicit CFtTradeGateServer(net::RPCEngine& engine);
    ~CFtTradeGateServer();  // shutdown()

    // Reads [tradegate] port of "../config/broker.ini", binds the RPC server there (writing the
    // bound port back when the file says otherwise), registers the functions, takes the strands
    // and starts the server. Throws utils::KDError when nothing can be bound.
    void init();

    // Stops the RPC server (each connection reports "onError" first), releases it and so the
    // ring with its table, then stops the event loop and joins the workers. Idempotent; not from
    // a worker of the loop.
    void shutdown();

    bool login(const boost::shared_ptr<kdservice::CAccountInfo>& req, bool& success, int& errorId, std::string& errorMsg,
               boost::shared_ptr<kdservice::IData>& response, long long seq, const ConnectionPtr& conn) override;
    bool orderV2(const boost::shared_ptr<kdservice::COrderParamV2>& req, int& resp, utils::KDError& error, long long seq,
                 const ConnectionPtr& conn) override;
    bool cancelV2(const boost::shared_ptr<kdservice::CCancelParam>& req, utils::KDError& error, long long seq,
                  const ConnectionPtr& conn) override;
    bool queryData(const boost::shared_ptr<kdservice::CQueryDataReq>& req, utils::KDError& error,
                   std::vector<boost::shared_ptr<kdservice::IData>>& content, long long seq,
                   const ConnectionPtr& conn) override;

    // Log the client ("Client connected a:p", "Client lost a:p <event>"); a lost client's logins
    // are forgotten.
    bson::BSONObj do_onConnected(const bson::BSONObj& params, const long long seq, const ConnectionPtr& conn) override;
    bson::BSONObj do_onError(const bson::BSONObj& params, const long long seq, const ConnectionPtr& conn) override;

    // What modules get from their status getter; the gateway keeps none, so always empty.
    std::vector<bson::BSONObj> getStatusList() const override;

private:
    typedef boost::shared_ptr<boost::asio::io_service::strand> StrandPtr;

    // The module of the key for a forwarded order, cancel or query of the account, or empty with
    // the refusal in error (module not loaded, or no login of the account on this connection).
    boost::shared_ptr<TModuleItem> moduleFor(const AccountParts& account, const ConnectionPtr& conn,
                                             utils::KDError& error) const;
    // Posts the module call on the strand; the call holds the item and the connection weakly.
    static void post(const StrandPtr& strand, const boost::shared_ptr<TModuleItem>& item, const char* function,
                     const std::string& accountKey, const bson::BSONObj& document, long long seq,
                     const ConnectionPtr& conn);

    WorkerLoop m_workers;  // first member: the loop goes last
    net::RPCEngine& m_engine;
    mutable boost::shared_mutex m_statusLock;  // guards m_statusList
    std::vector<bson::BSONObj> m_statusList;
    std::unique_ptr<ModuleLoader> m_loader;  // made by init: it holds this object weakly
    ConnectionLogins m_logins;
    StrandPtr m_orderStrand;  // written by init before the server starts, read only afterwards
    StrandPtr m_queryStrand;
};

}  // namespace broker
