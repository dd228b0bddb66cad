/*
 * Turns incoming requests into calls on virtual operations and sends replies and pushes back to
 * the client. registerFuncs gives the request processor a table of handlers; a handler passes its
 * operation, name and key lists to rpc_detail::handleRequest, and the virtual call lands in the
 * derived server's override or in a throwing default here. The handlers and the table come from
 * one macro list, so they can't drift apart. The derived server has to set m_pRPCServer before
 * registerFuncs has any effect. The static push and late-reply functions use no object state, only
 * the connection they are given.
 */
#include "rpc_ipythonapi_server.h"

#include "net/RPCServer.h"
#include "rpchandler.h"
#include "rpcvalues.h"

namespace kdservice {
namespace {

// Throws rather than returning false, because false tells the handler that an answer follows
// later, and the client would be left waiting for one. Since it is marked noreturn, the bool
// bodies below need no return statement after the call.
[[noreturn]] void notRealized() { throw utils::KDError(kFunctionNotRealized, kFunctionNotRealizedText); }

}  // namespace

namespace rpc_detail {

// Throws a document, {"error": "not logined"}, where the unimplemented operations throw a KDError,
// so code that catches refusals has to deal with both types. The throw also abandons the handler
// before the operation is called.
void refuseNotLogined() {
    bson::BSONObjBuilder refusal;
    refusal.append("error", "not logined");
    throw refusal.obj();
}

}  // namespace rpc_detail

// Registers nothing: m_pRPCServer is still empty here, and virtual calls made during this
// constructor would not reach the derived overrides.
rpc_IPythonApi_server::rpc_IPythonApi_server() = default;
rpc_IPythonApi_server::~rpc_IPythonApi_server() = default;

// The default bodies: the server overrides what it implements.
bool rpc_IPythonApi_server::authPid(int, bool&, long long, ConnectionPtr) { notRealized(); }
// Parameters are unnamed because nothing is read or written: the outputs keep their starting
// values and the exception passes through the handler, which then sends no reply of its own.
bool rpc_IPythonApi_server::getIndustry(std::string, Texts&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getStockListInSector(std::string, int, Texts&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getWeightInIndex(std::string, std::map<std::string, double>&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getRawFinancialData(const Texts&, const Texts&, std::string, std::string, std::string,
                                                FinancialTable&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getFinancialData(const Texts&, const Texts&, std::string, std::string, std::string,
                                             bson::BSONObj&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getDividFactors(std::string, std::string, std::string, bson::BSONObj&, long long,
                                            ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getMainContract(std::string, std::string&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getTradingDatesByMarket(std::string, long long, long long, int, std::vector<long long>&,
                                                    long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getFullTick(const Texts&, bson::BSONObj&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getSectorList(Texts&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::addSector(std::string, const Texts&, int, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getInstrumentDetail(std::string, bson::BSONObj&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::downIndexWeight(long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::downHistoryContracts(long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::downAllSectorData(long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getEtfInfo(std::string, bson::BSONObj&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::downChangeBondData(long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getChangeBondInfo(std::string, bson::BSONObj&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getMarketLastTradeDate(std::string, long long&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::subscribeQuote(const bson::BSONObj&, const bson::BSONObj&, int, long long&,
                                           utils::KDError&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::subscribeWholeQuote(const Texts&, long long&, utils::KDError&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getAllSubscribeQuote(std::vector<int>&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::unsubscribeQuote(long long, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::supplyHistoryData(std::string, std::string, std::string, std::string, bool&, long long,
                                              ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::supplyHistoryData2(const Texts&, std::string, std::string, std::string, long long,
                                               const bson::BSONObj&, bool&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::stopSupplyHistoryData2(long long, bool&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::supplyFinanceData(const Texts&, const Texts&, long long, bool&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::supplyFinanceDataWithRegion(const Texts&, const Texts&, long long, std::string,
                                                        std::string, bool&, long long, ConnectionPtr) {
    notRealized();
}
// An override that returns false has to keep seq and conn, since replyRequestFromCache needs both
// to answer this request later.
bool rpc_IPythonApi_server::requestFromCache(std::string, long long, int, long long, long long, int, int, int,
                                             bson::BSONObj&, double&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::requestFromCacheWithoutCompress(const bson::BSONObj&, bson::BSONObj&, long long,
                                                            ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getOpenTimeList(std::string, std::map<long long, long long>&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getStockType(std::string, bson::BSONObj&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::isStockType(std::string, int, bool&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getAppBinDir(std::string&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getDataDir(std::string&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getTag(bson::BSONObj&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::checkVersion(std::string, int&, std::string&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::getOpenCloseTime(std::string, std::string, std::vector<std::pair<long long, long long>>&,
                                             long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::getHolidays(std::vector<int>&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::createView(std::string, const bson::BSONObj&, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::destoryView(std::string, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::createFormula(std::string, const bson::BSONObj&, long long, ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::destoryFormula(std::string, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::bindViewFormula(std::string, std::string, long long, ConnectionPtr) { notRealized(); }
bool rpc_IPythonApi_server::callFormula(std::string, std::string, const bson::BSONObj&, bson::BSONObj&, long long,
                                        ConnectionPtr) {
    notRealized();
}
bool rpc_IPythonApi_server::commonControl(std::string, const bson::BSONObj&, bson::BSONObj&, long long,
                                          ConnectionPtr) {
    notRealized();
}

void rpc_IPythonApi_server::onConnected(const ConnectionPtr&) {}
void rpc_IPythonApi_server::onError(const ConnectionPtr&) {}

// Handlers reach this through the virtual call, so a server that wants a login check only has to
// override it; without an override, no call is refused here.
bool rpc_IPythonApi_server::testConnection(std::string, bson::BSONObj, long long, ConnectionPtr) { return true; }

// Only the connection is passed on; the event's document and sequence number are dropped. The
// empty document merely satisfies the return type, as in the request handlers.
bson::BSONObj rpc_IPythonApi_server::do_onConnected(const bson::BSONObj&, long long, const ConnectionPtr& conn) {
    onConnected(conn);
    return bson::BSONObj();
}

bson::BSONObj rpc_IPythonApi_server::do_onError(const bson::BSONObj&, long long, const ConnectionPtr& conn) {
    onError(conn);
    return bson::BSONObj();
}

// The key lists arrive in their own parentheses, which keeps their commas inside one macro
// argument and lets them serve as the argument list of rpc_detail::keys. For getOpenCloseTime this
// gives keys("market", "stockCode") and keys("result"); an empty list gives keys(). Keys pair with
// the operation's parameters by position, so reordering either side alone would put values in the
// wrong parameters. Taking &rpc_IPythonApi_server::name also requires that an operation's name is
// not overloaded.
#define KD_DEFINE_PYTHONAPI_HANDLER(name, inputs, outputs)                                                         \
    bson::BSONObj rpc_IPythonApi_server::do_##name(const bson::BSONObj& params, long long seq,                    \
                                                   const ConnectionPtr& conn, unsigned char flag) {              \
        return rpc_detail::handleRequest(*this, &rpc_IPythonApi_server::name, #name, rpc_detail::keys inputs,     \
                                         rpc_detail::keys outputs, params, seq, conn, flag);                     \
    }
// A function added to the list gets its handler and table entry from the expansions, but its
// virtual declaration and default body must be written by hand or this line fails to compile.
KD_PYTHONAPI_FUNCTIONS(KD_DEFINE_PYTHONAPI_HANDLER)
#undef KD_DEFINE_PYTHONAPI_HANDLER

net::RPCFuncTable rpc_IPythonApi_server::getFuncTable() {
    net::RPCFuncTable table;
// The method's name doubles as its wire name: #name makes the table key, so renaming an operation
// changes what clients must send. The lambda captures the plain this pointer and keeps nothing
// alive.
#define KD_BIND_PYTHONAPI_HANDLER(name, inputs, outputs)                                                  \
    table[#name] = [this](const bson::BSONObj& params, long long seq, const ConnectionPtr& conn, long long) { \
        return do_##name(params, seq, conn, 0);                                                           \
    };
    KD_PYTHONAPI_FUNCTIONS(KD_BIND_PYTHONAPI_HANDLER)
#undef KD_BIND_PYTHONAPI_HANDLER
    return table;
}

void rpc_IPythonApi_server::registerFuncs() {
    // Returns silently, so calling this too early leaves the server without functions and reports
    // no error.
    if (!m_pRPCServer) return;
    const boost::shared_ptr<net::RPCRequestProcessor>& processor = m_pRPCServer->getRequestProcessor();
    processor->setFuncTable(getFuncTable());
    // The two events are not in the macro list, so they bypass handleRequest and with it the
    // testConnection check: onConnected runs before any login has been verified.
    processor->registerFunc("onConnected", [this](const bson::BSONObj& params, long long seq,
                                                  const ConnectionPtr& conn, const bson::BSONObj&) {
        return do_onConnected(params, seq, conn);
    });
    processor->registerFunc("onError", [this](const bson::BSONObj& params, long long seq, const ConnectionPtr& conn,
                                              const bson::BSONObj&) { return do_onError(params, seq, conn); });
}

// Here seq is the subscription id handed out by subscribeQuote, not the sequence number of a
// request.
void rpc_IPythonApi_server::pushQuote(long long seq, int historyArrived, int dataBackType, long long period, int metaId,
                                      const bson::BSONObj& quoteData, const ConnectionPtr& conn) {
    // The lambda borrows the arguments by reference, so it may only run while this call is still
    // active; storing it for a later send would leave dangling references.
    sendPush(conn, "pushQuote", [&](bson::BSONObjBuilder& params) {
        params.append("seq", seq);
        params.append("historyArrived", historyArrived);
        params.append("dataBackType", dataBackType);
        params.append("period", period);
        params.append("metaId", metaId);
        params.append("quoteData", quoteData);
    });
}

void rpc_IPythonApi_server::pushWholeQuote(long long seq, const bson::BSONObj& datas, const ConnectionPtr& conn) {
    sendPush(conn, "pushWholeQuote", [&](bson::BSONObjBuilder& params) {
        params.append("seq", seq);
        params.append("datas", datas);
    });
}

// Carries no seq: the client matches progress to its job by jobID, the key it also sends in the
// supply requests.
void rpc_IPythonApi_server::pushJobProgress(long long jobID, const bson::BSONObj& data, const ConnectionPtr& conn) {
    sendPush(conn, "pushJobProgress", [&](bson::BSONObjBuilder& params) {
        params.append("jobID", jobID);
        params.append("data", data);
    });
}

void rpc_IPythonApi_server::replyRequestFromCache(const bson::BSONObj& result, double priceTick, bson::BSONObj error,
                                                  long long seq, ConnectionPtr conn) {
    // Any element in the error document decides the outcome; result and priceTick are then
    // ignored, even when filled.
    if (!error.isEmpty()) {
        sendReply(conn, seq, 0, 1, [&](bson::BSONObjBuilder& params) {
            // Copies the fields one by one so that they sit directly in params: an error {"error":
            // "x"} goes out as {"status": 1, "params": {"error": "x"}}, not nested one level
            // deeper.
            for (bson::BSONObjIterator fields(error); fields.more();) params.append(fields.next());
        });
        // Without this return the same request would be answered twice, first with status 1 and
        // then with status 0.
        return;
    }
    // These keys are written by hand and must match the outputs of requestFromCache in the macro
    // list, so that the client reads a late reply just like an immediate one.
    sendReply(conn, seq, 0, 0, [&](bson::BSONObjBuilder& params) {
        writeResult(params, "result", result);
        writeResult(params, "priceTick", priceTick);
    });
}

}  // namespace kdservice
