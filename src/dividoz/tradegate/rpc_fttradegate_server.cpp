/*
 * Carries each RPC call from its BSON request to a typed virtual operation and back. A table entry
 * leads to its handler, which asks testConnection, decodes "req" and calls the operation; on true
 * it writes the out-values into a reply through sendReplyPacket. The document a handler returns is
 * empty in either case, so the out-values travel only in that packet. A refused check, like an
 * operation nobody overrides, leaves the handler as an exception before a reply is sent.
 */
#include "rpc_fttradegate_server.h"

#include "net/RPCServer.h"
#include "net/SendPacket.h"
#include "recbag/RecordCodec.h"
#include "utils/Codec.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <climits>

namespace kdservice {
namespace {

using boost::placeholders::_1;
using boost::placeholders::_2;
using boost::placeholders::_3;

// Being [[noreturn]], it lets the bool operations below end without a return statement.
[[noreturn]] void throwNotRealized() { throw utils::KDError(300000, "function not realize"); }

// The per-call check under the function's name; a refusal is thrown as {"error": "not logined"}.
void checkConnection(rpc_FtTradeGate_server& server, const char* function, const bson::BSONObj& params,
                     long long seq, const rpc_FtTradeGate_server::ConnectionPtr& connection) {
    // Returning normally is the only sign of admission, so a handler must call this before it
    // decodes "req" or runs the operation.
    if (server.testConnection(function, params, seq, connection)) return;
    bson::BSONObjBuilder refusal;
    refusal.append("error", "not logined");
    // The thrown object is a bson::BSONObj, so a catch of utils::KDError alone does not see a
    // refusal.
    throw refusal.obj();
}

// The record of "req" when that is an embedded document; empty otherwise.
template <typename Record>
boost::shared_ptr<Record> requestRecord(const bson::BSONObj& params) {
    // {} and {"req": 5} both give a null pointer, while {"req": {}} gives a record. Operations
    // must therefore test the pointer before they read from it.
    const bson::BSONElement element = params.getField("req");
    if (element.type() != bson::Object) return {};
    auto record = boost::make_shared<Record>();
    // The codec is the one for IData, so Record must derive from it; which record is created
    // depends on the template argument alone.
    utils::Codec<IData>::instance().bsonValue(element, *record);
    return record;
}

// T is deduced from the variable passed, so its declared type picks the codec: success goes
// through Codec<bool>, errorId through Codec<int>. Changing the type of a handler's local changes
// how it is encoded.
template <typename T>
void writeValue(bson::BSONObjBuilder& params, const char* key, const T& value) {
    utils::Codec<T>::instance().appendToBuilderV2(params, key, value);
}

}  // namespace

bool rpc_FtTradeGate_server::login(const boost::shared_ptr<CAccountInfo>&, bool&, int&, std::string&,
                                   boost::shared_ptr<IData>&, long long, const ConnectionPtr&) {
    throwNotRealized();
}

bool rpc_FtTradeGate_server::orderV2(const boost::shared_ptr<COrderParamV2>&, int&, utils::KDError&, long long,
                                     const ConnectionPtr&) {
    throwNotRealized();
}

bool rpc_FtTradeGate_server::cancelV2(const boost::shared_ptr<CCancelParam>&, utils::KDError&, long long,
                                      const ConnectionPtr&) {
    throwNotRealized();
}

bool rpc_FtTradeGate_server::queryData(const boost::shared_ptr<CQueryDataReq>&, utils::KDError&,
                                       std::vector<boost::shared_ptr<IData>>&, long long, const ConnectionPtr&) {
    throwNotRealized();
}

void rpc_FtTradeGate_server::onConnected(const ConnectionPtr&) {}

void rpc_FtTradeGate_server::onError(const ConnectionPtr&) {}

// Admits every call, so calls are refused only where a derived server overrides this.
bool rpc_FtTradeGate_server::testConnection(std::string, bson::BSONObj, long long, const ConnectionPtr&) {
    return true;
}

bson::BSONObj rpc_FtTradeGate_server::do_onConnected(const bson::BSONObj&, const long long,
                                                     const ConnectionPtr& connection) {
    // A virtual call: a derived server can override the plain event and leave this adapter, with
    // the signature the processor takes, as it is.
    onConnected(connection);
    return bson::BSONObj();
}

bson::BSONObj rpc_FtTradeGate_server::do_onError(const bson::BSONObj&, const long long,
                                                 const ConnectionPtr& connection) {
    onError(connection);
    return bson::BSONObj();
}

net::RPCFuncTable rpc_FtTradeGate_server::getFuncTable() {
    // Throws boost::bad_weak_ptr when no shared_ptr owns the object yet, as in a constructor.
    const boost::shared_ptr<rpc_FtTradeGate_server> self = shared_from_this();
    net::RPCFuncTable table;
    // The placeholders pass on request, seq and connection; the trailing 0 fills the handler's
    // flag parameter, which thus is the same for each call made through the table.
    table["login"] = boost::bind(&rpc_FtTradeGate_server::handle_login, self, _1, _2, _3, 0);
    table["orderV2"] = boost::bind(&rpc_FtTradeGate_server::handle_orderV2, self, _1, _2, _3, 0);
    table["cancelV2"] = boost::bind(&rpc_FtTradeGate_server::handle_cancelV2, self, _1, _2, _3, 0);
    table["queryData"] = boost::bind(&rpc_FtTradeGate_server::handle_queryData, self, _1, _2, _3, 0);
    return table;
}

void rpc_FtTradeGate_server::registerFuncs() {
    // m_rpcServer must be set before this call; otherwise nothing is registered and no error tells
    // of it.
    if (!m_rpcServer) return;
    const boost::shared_ptr<net::RPCRequestProcessor>& processor = m_rpcServer->getRequestProcessor();
    processor->setFuncTable(getFuncTable());
    const boost::shared_ptr<rpc_FtTradeGate_server> self = shared_from_this();
    // boost::bind ignores arguments beyond its placeholders, so these also fit a caller that
    // passes more than three.
    processor->registerFunc("onConnected", boost::bind(&rpc_FtTradeGate_server::do_onConnected, self, _1, _2, _3));
    processor->registerFunc("onError", boost::bind(&rpc_FtTradeGate_server::do_onError, self, _1, _2, _3));
}

bson::BSONObj rpc_FtTradeGate_server::handle_login(const bson::BSONObj& params, long long seq,
                                                   const ConnectionPtr& connection, unsigned char flag) {
    // An own reference keeps the connection alive until the handler ends, whatever happens to the
    // caller's.
    const ConnectionPtr conn = connection;
    const bson::BSONObj request = params;
    checkConnection(*this, "login", request, seq, conn);
    bool success = false;
    // INT_MAX goes out as "ErrorID" when login returns true without setting it.
    int errorId = INT_MAX;
    std::string errorMsg;
    boost::shared_ptr<IData> response;
    if (login(requestRecord<CAccountInfo>(request), success, errorId, errorMsg, response, seq, conn))
        net::sendReplyPacket(conn, seq, flag, 0, [&](bson::BSONObjBuilder& out) {
            writeValue(out, "success", success);
            writeValue(out, "ErrorID", errorId);
            writeValue(out, "ErrorMsg", errorMsg);
            writeValue(out, "response", response);
        });
    return bson::BSONObj();
}

bson::BSONObj rpc_FtTradeGate_server::handle_orderV2(const bson::BSONObj& params, long long seq,
                                                     const ConnectionPtr& connection, unsigned char flag) {
    const ConnectionPtr conn = connection;
    const bson::BSONObj request = params;
    checkConnection(*this, "orderV2", request, seq, conn);
    // Likewise the "resp" sent when the operation returns true and leaves it alone.
    int resp = INT_MAX;
    utils::KDError error;
    if (orderV2(requestRecord<COrderParamV2>(request), resp, error, seq, conn))
        net::sendReplyPacket(conn, seq, flag, 0, [&](bson::BSONObjBuilder& out) {
            writeValue(out, "resp", resp);
            writeValue(out, "error", error);
        });
    return bson::BSONObj();
}

bson::BSONObj rpc_FtTradeGate_server::handle_cancelV2(const bson::BSONObj& params, long long seq,
                                                      const ConnectionPtr& connection, unsigned char flag) {
    const ConnectionPtr conn = connection;
    const bson::BSONObj request = params;
    checkConnection(*this, "cancelV2", request, seq, conn);
    utils::KDError error;
    // The lambda refers to locals of the handler, so it must not be kept beyond this call.
    if (cancelV2(requestRecord<CCancelParam>(request), error, seq, conn))
        net::sendReplyPacket(conn, seq, flag, 0, [&](bson::BSONObjBuilder& out) { writeValue(out, "error", error); });
    return bson::BSONObj();
}

bson::BSONObj rpc_FtTradeGate_server::handle_queryData(const bson::BSONObj& params, long long seq,
                                                       const ConnectionPtr& connection, unsigned char flag) {
    const ConnectionPtr conn = connection;
    const bson::BSONObj request = params;
    checkConnection(*this, "queryData", request, seq, conn);
    utils::KDError error;
    std::vector<boost::shared_ptr<IData>> content;
    if (queryData(requestRecord<CQueryDataReq>(request), error, content, seq, conn))
        net::sendReplyPacket(conn, seq, flag, 0, [&](bson::BSONObjBuilder& out) {
            writeValue(out, "error", error);
            // The array is written into the buffer of `out` and closed by its destructor at the
            // end of the lambda, so nothing may be appended to `out` after this line. With no
            // records the reply holds an empty "content".
            bson::BSONArrayBuilder records(out.subarrayStart("content"));
            for (const auto& record : content)
                utils::Codec<boost::shared_ptr<IData>>::instance().appendToArrayBuilderV2(records, record);
        });
    return bson::BSONObj();
}

}  // namespace kdservice
