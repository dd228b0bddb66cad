// The four RPC functions of the gateway program: each forwards its request to the broker module
// of the request's (platform, broker) pair, or refuses it at once with code 10004.
#include "FtTradeGateServer.h"

#include "utils/Log.h"

#include <boost/weak_ptr.hpp>

#include <fmt/format.h>

namespace broker {
namespace {

constexpr int kRefused = 10004;
const char* const kNoAccount = "账号为空";
const char* const kBadOrder = "下单参数异常";

std::string notLoaded(const AccountParts& account) {
    return fmt::format("模块动态库未加载 平台号 {0}, 经纪商编号: {1}", account.platformId, account.brokerId);
}

// Sets the refusal and writes its ERROR line; true, so the skeleton answers at once.
bool refuse(const char* function, long long seq, utils::KDError& error, const std::string& text) {
    error = utils::KDError(kRefused, text);
    KD_LOG_ERROR(g_KDStdLogger, "[RESP] [{0}] seq: {1}, error: {2}", function, seq, text);
    return true;
}

}  // namespace

// Only queues the call and reports nothing back, so a handler returns false after it and leaves
// the answer to the module. A call dropped later, because its module or client is gone, produces
// no log line here.
void CFtTradeGateServer::post(const StrandPtr& strand, const boost::shared_ptr<TModuleItem>& item, const char* function,
                              const std::string& accountKey, const bson::BSONObj& document, long long seq,
                              const ConnectionPtr& conn) {
    // Weakly held: a call left queued on the stopped engine would otherwise keep the module, and
    // through it the engine's loop, and the connection past the gateway's loop it runs on. A call
    // whose module or client is gone is dropped: nobody is left to answer or to hear the answer.
    const boost::weak_ptr<TModuleItem> target = item;
    const boost::weak_ptr<net::NetConnection> client = conn;
    // The function name is copied into a string because queryData passes the c_str() of a local
    // that may be gone before the strand runs the call.
    strand->post([target, name = std::string(function), accountKey, document, seq, client]() {
        const boost::shared_ptr<TModuleItem> module = target.lock();
        const ConnectionPtr connection = client.lock();
        // Both shared pointers live until doRequest returns, so neither the module nor the
        // connection can be destroyed in the middle of the call.
        if (module && connection) ModuleLoader::doRequest(module, name, accountKey, document, seq, connection);
    });
}

// Looks for the module before the login, so a client whose module is not loaded is told that, not
// that it must log in. It writes no log line itself: the callers hand the message in error on to
// refuse(), which does.
boost::shared_ptr<TModuleItem> CFtTradeGateServer::moduleFor(const AccountParts& account, const ConnectionPtr& conn,
                                                             utils::KDError& error) const {
    boost::shared_ptr<TModuleItem> item = m_loader->findModule(account.moduleKey());
    if (!item) {
        error = utils::KDError(kRefused, notLoaded(account));
        return {};
    }
    // A loaded module is not enough, since another client's login may have loaded it. The key
    // tested here includes the account and must be built exactly as login() builds it for
    // m_logins.add(), or each request would be refused.
    if (!m_logins.has(conn, account.moduleAccountKey())) {
        error = utils::KDError(kRefused, "账号未登录 " + account.moduleAccountKey());
        return {};
    }
    return item;
}

// Answers through success, errorId and errorMsg where the other handlers fill a KDError. The three
// are written only on refusal; once the call is posted they stay as they came in and false is
// returned.
bool CFtTradeGateServer::login(const boost::shared_ptr<kdservice::CAccountInfo>& req, bool& success, int& errorId,
                               std::string& errorMsg, boost::shared_ptr<kdservice::IData>&, long long seq,
                               const ConnectionPtr& conn) {
    // The counterpart of refuse() for these three outputs; its true makes each early return below
    // an immediate answer.
    const auto refuseLogin = [&](const std::string& text) {
        success = false;
        errorId = kRefused;
        errorMsg = text;
        KD_LOG_ERROR(g_KDStdLogger, "[RESP] [login] seq: {0}, error: {1}", seq, text);
        return true;
    };
    if (!req) return refuseLogin(kNoAccount);
    const AccountParts account = accountParts(*req);
    const boost::shared_ptr<TModuleItem> item = m_loader->loadModule(account.moduleKey());
    if (!item) return refuseLogin(notLoaded(account));
    // Recorded before the call is posted and without waiting for the module's verdict, so
    // moduleFor() already admits requests of this account on this connection while the login is
    // still queued. A login refused above leaves no entry.
    m_logins.add(conn, account.moduleAccountKey());
    post(m_queryStrand, item, "login", account.moduleAccountKey(), loginDocument(*req), seq, conn);
    return false;
}

// Checks run from the record itself to the account key, then to the module and login, and the
// first failure answers. Nothing is posted until all have passed, so a refused order never reaches
// a module.
bool CFtTradeGateServer::orderV2(const boost::shared_ptr<kdservice::COrderParamV2>& req, int&, utils::KDError& error,
                                 long long seq, const ConnectionPtr& conn) {
    // The null test comes first because the two members are read through req; a record lacking
    // either of them is refused here, before orderDocument() sees it.
    if (!req || !req->m_orderRef || !req->m_orderDirection) {
        error = utils::KDError(kRefused, kBadOrder);
        // Logs the whole record rather than the refusal text, which is why this case does not go
        // through refuse(); a null record logs an empty text.
        KD_LOG_ERROR(g_KDStdLogger, "[RESP] [orderV2] seq: {0}, error param: {1}", seq, req ? req->toString() : "");
        return true;
    }
    AccountParts account;
    if (!splitAccountKey(req->m_strAccountKey, account))
        return refuse("orderV2", seq, error, "账号解析异常 " + req->m_strAccountKey);
    const boost::shared_ptr<TModuleItem> item = moduleFor(account, conn, error);
    // error already holds code 10004 and the reason from moduleFor(); passing its message through
    // refuse() sets the same refusal again and adds the log line.
    if (!item) return refuse("orderV2", seq, error, error.errorMsg());
    post(m_orderStrand, item, "order", account.moduleAccountKey(), orderDocument(*req, account), seq, conn);
    return false;
}

bool CFtTradeGateServer::cancelV2(const boost::shared_ptr<kdservice::CCancelParam>& req, utils::KDError& error,
                                  long long seq, const ConnectionPtr& conn) {
    if (!req) return refuse("cancelV2", seq, error, kNoAccount);
    AccountParts account;
    if (!splitAccountKey(req->m_strAccountKey, account))
        return refuse("cancelV2", seq, error, "账号解析异常 " + req->m_strAccountKey);
    const boost::shared_ptr<TModuleItem> item = moduleFor(account, conn, error);
    if (!item) return refuse("cancelV2", seq, error, error.errorMsg());
    // Shares the strand with orders: a strand runs its calls one at a time in posting order, so a
    // cancel posted after its order is not started before that order's call has returned.
    post(m_orderStrand, item, "cancel", account.moduleAccountKey(), cancelDocument(*req, account), seq, conn);
    return false;
}

// The content vector is left untouched on each path, since results come from the module and not
// from this return.
bool CFtTradeGateServer::queryData(const boost::shared_ptr<kdservice::CQueryDataReq>& req, utils::KDError& error,
                                   std::vector<boost::shared_ptr<kdservice::IData>>&, long long seq,
                                   const ConnectionPtr& conn) {
    if (!req || !req->m_accountInfo) return refuse("queryData", seq, error, kNoAccount);
    // The account arrives as a record here, not as a joined key, so there is no parse failure to
    // handle as in orderV2 and cancelV2.
    const AccountParts account = accountParts(*req->m_accountInfo);
    const boost::shared_ptr<TModuleItem> item = moduleFor(account, conn, error);
    if (!item) return refuse("queryData", seq, error, error.errorMsg());
    std::string function;
    bson::BSONObj document;
    // queryRequest() chooses both the module function and its document from the request; false
    // means it has no mapping for the data kind. This comes after moduleFor(), so a client without
    // a login gets the login refusal even for an unsupported kind.
    if (!queryRequest(*req, function, document))
        return refuse("queryData", seq, error, "unsupported data kind " + std::to_string(req->m_nDataType));
    post(m_queryStrand, item, function.c_str(), account.moduleAccountKey(), document, seq, conn);
    return false;
}

}  // namespace broker
