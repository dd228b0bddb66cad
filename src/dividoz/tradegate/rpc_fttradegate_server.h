#pragma once
// The RPC skeleton of the gateway program. It turns the four functions login, orderV2, cancelV2
// and queryData into typed virtual operations that take the request's record (decoded from "req"
// when that is a document, else empty) and write out-values, and the connection events into
// virtual calls. When an operation returns true the handler replies {"status": 0, "params":
// {<out-values>}} on the request's connection, always with flag 0; false means the answer comes
// later from elsewhere (a broker module). The base operations throw utils::KDError 300000
// "function not realize". Handlers catch nothing: what they throw is answered by the networking
// library's request processor.
//
// The table and the events hold the server object strongly (shared_from_this), so it must be
// owned by a boost::shared_ptr before getFuncTable or registerFuncs, and lives as long as its RPC
// server's processor keeps them. Handlers run on the RPC server's threads, several at once; the
// skeleton keeps no state of its own beyond m_rpcServer.
#include "corerecs/AccountInfo.h"
#include "corerecs/QueryDataReq.h"
#include "dealrecs/GatewayRequests.h"
#include "net/NetConnection.h"
#include "net/RPCRequestProcessor.h"
#include "utils/KDError.h"

#include <bson/bson.hpp>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace net {
class RPCServer;
}

namespace kdservice {

class rpc_FtTradeGate_server : public boost::enable_shared_from_this<rpc_FtTradeGate_server> {
public:
    typedef boost::shared_ptr<net::NetConnection> ConnectionPtr;

    virtual bool login(const boost::shared_ptr<CAccountInfo>& req, bool& success, int& errorId, std::string& errorMsg,
                       boost::shared_ptr<IData>& response, long long seq, const ConnectionPtr& connection);
    virtual bool orderV2(const boost::shared_ptr<COrderParamV2>& req, int& resp, utils::KDError& error, long long seq,
                         const ConnectionPtr& connection);
    virtual bool cancelV2(const boost::shared_ptr<CCancelParam>& req, utils::KDError& error, long long seq,
                          const ConnectionPtr& connection);
    virtual bool queryData(const boost::shared_ptr<CQueryDataReq>& req, utils::KDError& error,
                           std::vector<boost::shared_ptr<IData>>& content, long long seq,
                           const ConnectionPtr& connection);
    virtual void onConnected(const ConnectionPtr& connection);
    virtual void onError(const ConnectionPtr& connection);
    // The per-call check; false refuses the call with {"error": "not logined"}.
    virtual bool testConnection(std::string functionName, bson::BSONObj params, long long seq,
                                const ConnectionPtr& connection);
    virtual bson::BSONObj do_onConnected(const bson::BSONObj& params, const long long seq,
                                         const ConnectionPtr& connection);
    virtual bson::BSONObj do_onError(const bson::BSONObj& params, const long long seq, const ConnectionPtr& connection);

    // The four functions by name, each bound to this object with flag 0.
    net::RPCFuncTable getFuncTable();
    // Hands the table and the two connection events to m_rpcServer's processor; nothing without one.
    void registerFuncs();

    // The request handlers: (request, seq, connection, flag); each returns the empty document.
    bson::BSONObj handle_login(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection,
                               unsigned char flag);
    bson::BSONObj handle_orderV2(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection,
                                 unsigned char flag);
    bson::BSONObj handle_cancelV2(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection,
                                  unsigned char flag);
    bson::BSONObj handle_queryData(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection,
                                   unsigned char flag);

    // The server whose processor registerFuncs fills; set by the derived server.
    boost::shared_ptr<net::RPCServer> m_rpcServer;

protected:
    rpc_FtTradeGate_server() = default;
    // Not virtual: the derived server is made with boost::make_shared and destroyed as its own type.
    ~rpc_FtTradeGate_server() = default;
};

}  // namespace kdservice
