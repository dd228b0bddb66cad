/*
 * Answers gateway requests against a simulated broker counter and pushes fills and data back to
 * clients. request() routes by function name, and each route ends in one reply under the request's
 * seq, either a result or an error. A login ties an account to its connection, and orders, cancels
 * and queries check that tie before they touch the counter. An accepted order starts a timer whose
 * handler fills it in the counter and pushes the deal. The event loop must be set before an order
 * arrives, or that order never gets a timer.
 */
#include "DemoBroker.h"

#include "DemoSettings.h"
#include "net/NetConnection.h"
#include "net/RPCResponse.h"
#include "net/RPCServer.h"
#include "net/SendPacket.h"
#include "net/WireFormat.h"
#include "utils/Configuration.h"
#include "utils/Log.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/make_shared.hpp>

#include <chrono>

namespace demobroker {
namespace {

constexpr int kBuy = 48;   // '0'
constexpr int kSell = 49;  // '1'

// Success passes an empty error object; refuse does the reverse with an empty result. A handler
// calls exactly one of the two, so a seq is answered once.
void answer(const boost::shared_ptr<net::NetConnection>& connection, long long seq, const bson::BSONObj& result) {
    net::sendRPCResponse(result, bson::BSONObj(), seq, connection, net::FRAME_REPLY, 0);
}

void refuse(const boost::shared_ptr<net::NetConnection>& connection, long long seq, const std::string& text) {
    bson::BSONObjBuilder error;
    error.append("error", text);
    net::sendRPCResponse(bson::BSONObj(), error.obj(), seq, connection, net::FRAME_REPLY, 0);
}

void push(const boost::shared_ptr<net::NetConnection>& connection, const char* method, const bson::BSONObj& params) {
    // The writer borrows method and params by reference, so it may be used only while this call
    // runs.
    net::sendPacket(connection, 0, net::FRAME_PUSH, 0, [&](bson::BSONObjBuilder& document) {
        document.append("method", method);
        document.append("params", params);
    });
}

const char* stateText(host::OrderState state) {
    // There is no default label, which lets the compiler warn when a state is added without a
    // text.
    switch (state) {
        case host::OrderState::Working: return "working";
        case host::OrderState::Filled: return "filled";
        case host::OrderState::Cancelled: return "cancelled";
    }
    return "";
}

// The reverse of the mapping in order(), so clients read back the same 48 or 49 they sent.
int directionOf(host::OrderSide side) { return side == host::OrderSide::Buy ? kBuy : kSell; }

// Shared by the order query and the deal push, so both describe an order with the same field
// names. The caller owns the builder and may append more to it.
void appendOrder(bson::BSONObjBuilder& document, const host::CounterOrder& order) {
    document.append("AccountID", order.request.accountId);
    document.append("OrderSysID", order.orderSysId);
    document.append("OrderRef", order.request.orderRef);
    document.append("ExchangeID", order.request.exchangeId);
    document.append("InstrumentID", order.request.instrumentId);
    document.append("Direction", directionOf(order.request.side));
    document.append("Price", order.request.price);
    // The cast fixes the BSON type as a 64-bit integer.
    document.append("Volume", static_cast<long long>(order.request.volume));
    document.append("Status", stateText(order.state));
}

// The query kind of a function name of the gateway, 0 for none.
int queryKind(const std::string& function) {
    if (function == "queryAccount") return 16280;
    if (function == "queryPosition") return 16281;
    if (function == "queryOrder") return 16282;
    return 0;
}

}  // namespace

// The counter is held by a shared pointer so that pending fill timers can watch it weakly.
DemoBroker::DemoBroker() : m_counter(std::make_shared<host::BrokerCounter>()) {
    KD_LOG_INFO(g_KDStdLogger, "demobroker: created");
}

DemoBroker::~DemoBroker() { KD_LOG_INFO(g_KDStdLogger, "demobroker: destroyed"); }

bool DemoBroker::init(const boost::shared_ptr<utils::Configuration>& configuration) {
    KD_LOG_INFO(g_KDStdLogger, "demobroker: init with [common] mode={0}, [connection] gbk_2_utf8={1}",
                configuration->read("common", "mode"), configuration->read("connection", "gbk_2_utf8"));
    DemoSettings settings;
    std::string error;
    if (!readDemoSettings(*configuration, settings, error)) {
        KD_LOG_ERROR(g_KDStdLogger, "demobroker: {0}", error);
        return false;
    }
    // Reached only after the whole configuration has been read, so a bad setting leaves the
    // counter without any of the accounts.
    for (const auto& account : settings.accounts) m_counter->addAccount(account);
    m_nFillDelayMs = settings.fillDelayMs;
    KD_LOG_INFO(g_KDStdLogger, "demobroker: {0} account(s), orders fill after {1} ms", settings.accounts.size(),
                m_nFillDelayMs);
    return true;
}

// The engine is not kept: replies and pushes go through connections, not through it.
void DemoBroker::setRPCEngine(net::RPCEngine*) { KD_LOG_INFO(g_KDStdLogger, "demobroker: setRPCEngine"); }

void DemoBroker::setRPCServer(const boost::shared_ptr<net::RPCServer>& server) {
    // The loop and the status getter come just before, through the program's inline setters.
    KD_LOG_INFO(g_KDStdLogger, "demobroker: setRPCServer on {0}:{1}, loop {2}, status getter {3}",
                server ? "127.0.0.1" : "none", server ? server->getPort() : 0, m_ioService ? "set" : "unset",
                m_statusGetter ? "set" : "unset");
    m_server = server;
}

// The account key argument is ignored; the handlers take the account from params.
void DemoBroker::request(const std::string& function, const std::string&, const bson::BSONObj& params, long long seq,
                         const ConnectionPtr& connection) {
    if (function == "login") return login(params, seq, connection);
    if (function == "order") return order(params, seq, connection);
    if (function == "cancel") return cancel(params, seq, connection);
    if (function == "queryData") {
        // queryData nests the account in a record. If that is missing or not an object, the id
        // stays empty and goes through the login check like any other.
        const bson::BSONElement account = params.getField("account");
        const std::string accountId = account.isABSONObj() ? account.Obj().getField("m_strAccountID").str() : "";
        return query(params.getField("m_nDataType").numberInt(), accountId, seq, connection);
    }
    // The kind serves as the condition: "queryOrder" gives 16282 and runs the query, while an
    // unknown name gives 0 and falls through to the refusal.
    if (const int kind = queryKind(function)) return query(kind, params.getField("AccountID").str(), seq, connection);
    refuse(connection, seq, "demobroker: function not supported: " + function);
}

void DemoBroker::login(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection) {
    const std::string accountId = params.getField("userName").str();
    std::string error;
    // The password is checked before m_loginLock is taken, so a refused login changes nothing in
    // m_logins.
    if (!m_counter->checkLogin(accountId, params.getField("password").str(), error)) return refuse(connection, seq, error);
    {
        // The block ends the lock before the reply is sent.
        std::lock_guard<std::mutex> lock(m_loginLock);
        // Each successful login also sweeps out connections that no longer exist, so entries do
        // not pile up when onError was not called for them. The map orders its keys by owner, so
        // an expired key keeps its place and can still be erased. erase returns the next entry,
        // which keeps the loop valid.
        for (auto entry = m_logins.begin(); entry != m_logins.end();)
            entry = entry->first.expired() ? m_logins.erase(entry) : std::next(entry);
        // One connection may hold several accounts, and a repeated login of the same account adds
        // nothing.
        m_logins[connection].insert(accountId);
    }
    bson::BSONObjBuilder result;
    result.append("success", true);
    result.append("AccountID", accountId);
    answer(connection, seq, result.obj());
}

void DemoBroker::order(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection) {
    host::CounterOrderRequest request;
    request.accountId = params.getField("AccountID").str();
    if (!isLoggedIn(connection, request.accountId))
        return refuse(connection, seq, "account " + request.accountId + " is not logged in on this connection");
    // A missing or non-numeric direction reads as 0 and is refused below, so it never counts as a
    // buy or a sell.
    const int direction = params.getField("Direction").numberInt();
    if (direction != kBuy && direction != kSell)
        return refuse(connection, seq, "unknown direction " + std::to_string(direction));
    request.side = direction == kBuy ? host::OrderSide::Buy : host::OrderSide::Sell;
    request.exchangeId = params.getField("ExchangeID").str();
    request.instrumentId = params.getField("InstrumentID").str();
    request.orderRef = params.getField("OrderRef").str();
    // A missing price or volume reads as 0; judging the values is left to placeOrder.
    request.price = params.getField("Price").numberDouble();
    request.volume = params.getField("Volume").numberLong();
    std::string orderSysId, error;
    if (!m_counter->placeOrder(request, orderSysId, error)) return refuse(connection, seq, error);
    bson::BSONObjBuilder result;
    result.append("OrderSysID", orderSysId);
    result.append("OrderRef", request.orderRef);
    answer(connection, seq, result.obj());
    // Scheduled after the reply has been handed over, so the client's OrderSysID is sent ahead of
    // the deal even with a delay of 0.
    scheduleFill(orderSysId, connection);
}

void DemoBroker::cancel(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection) {
    const std::string accountId = params.getField("AccountID").str();
    if (!isLoggedIn(connection, accountId))
        return refuse(connection, seq, "account " + accountId + " is not logged in on this connection");
    const std::string orderSysId = params.getField("OrderSysID").str();
    std::string error;
    // The fill timer is not stopped. It still fires, and its handler gives up when the counter no
    // longer fills the order.
    if (!m_counter->cancel(accountId, orderSysId, error)) return refuse(connection, seq, error);
    bson::BSONObjBuilder result;
    result.append("OrderSysID", orderSysId);
    answer(connection, seq, result.obj());
}

void DemoBroker::query(int kind, const std::string& accountId, long long seq, const ConnectionPtr& connection) {
    if (!isLoggedIn(connection, accountId))
        return refuse(connection, seq, "account " + accountId + " is not logged in on this connection");
    host::CounterAccount account;
    m_counter->account(accountId, account);
    bson::BSONObjBuilder result;
    if (kind == 16280) {
        result.append("AccountID", accountId);
        result.append("Funds", account.funds);
    } else if (kind == 16281) {
        // These builders write into the parent's buffer and close their part when destroyed. Each
        // entry must therefore end before the next begins, and the array before result.obj() is
        // called; the braces ensure both.
        bson::BSONArrayBuilder content(result.subarrayStart("content"));
        for (const auto& position : account.positions) {
            bson::BSONObjBuilder entry(content.subobjStart());
            entry.append("InstrumentID", position.first);
            entry.append("Volume", static_cast<long long>(position.second));
        }
    } else if (kind == 16282) {
        bson::BSONArrayBuilder content(result.subarrayStart("content"));
        for (const auto& order : m_counter->orders(accountId)) {
            bson::BSONObjBuilder entry(content.subobjStart());
            appendOrder(entry, order);
        }
    } else {
        // Reached through queryData, whose number comes from the client; the named query functions
        // map only to the three kinds above. The unfinished result is dropped.
        return refuse(connection, seq, "demobroker: query kind not supported: " + std::to_string(kind));
    }
    answer(connection, seq, result.obj());
}

void DemoBroker::scheduleFill(const std::string& orderSysId, const ConnectionPtr& connection) {
    if (!m_ioService) return;  // not wired by a program: orders stay working
    // The handler captures the timer itself, which keeps it alive until the wait ends. A timer
    // owned only by this function would be destroyed on return, cancelling the wait.
    auto timer = boost::make_shared<boost::asio::steady_timer>(*m_ioService, std::chrono::milliseconds(m_nFillDelayMs));
    // Weakly held: the module may be gone when the timer fires; the connection may be lost.
    const std::weak_ptr<host::BrokerCounter> counter = m_counter;
    const boost::weak_ptr<net::NetConnection> target = connection;
    timer->async_wait([timer, counter, target, orderSysId](const boost::system::error_code& failed) {
        // Holds the counter for the rest of the handler, even if the module is destroyed
        // meanwhile.
        const auto alive = counter.lock();
        host::CounterFill fill;
        // The order of the tests matters: fill() changes the order, so it runs last, after the
        // wait has succeeded and the counter is known to exist.
        if (failed || !alive || !alive->fill(orderSysId, fill)) return;  // cancelled meanwhile
        bson::BSONObjBuilder deal;
        appendOrder(deal, fill.order);
        deal.append("TradeID", fill.tradeId);
        // Price and Volume, appended above, are those of the order; TradePrice and TradeVolume are
        // those of the fill.
        deal.append("TradePrice", fill.price);
        deal.append("TradeVolume", static_cast<long long>(fill.volume));
        // The fill stands in the counter whether or not the client is still there; lock() gives
        // null once the connection is gone.
        push(target.lock(), "onDeal", deal.obj());
    });
}

void DemoBroker::onError(const bson::BSONObj&, const std::string&, long long, const ConnectionPtr& connection) {
    std::lock_guard<std::mutex> lock(m_loginLock);
    // Only the logins go. Orders already accepted keep their timers and still fill.
    m_logins.erase(connection);
}

void DemoBroker::pushData(const bson::BSONObj& document) {
    // Iterates over a snapshot, so m_loginLock is not held while sending.
    for (const auto& connection : loggedInConnections()) push(connection, "pushData", document);
}

bool DemoBroker::isLoggedIn(const ConnectionPtr& connection, const std::string& accountId) {
    std::lock_guard<std::mutex> lock(m_loginLock);
    // find, unlike operator[], adds no entry for a connection that has never logged in.
    const auto found = m_logins.find(connection);
    return found != m_logins.end() && found->second.count(accountId) != 0;
}

// Returns strong references, so the connections stay alive while the caller uses them. Expired
// entries are skipped here and removed at a later login.
std::vector<DemoBroker::ConnectionPtr> DemoBroker::loggedInConnections() {
    std::lock_guard<std::mutex> lock(m_loginLock);
    std::vector<ConnectionPtr> connections;
    for (const auto& entry : m_logins)
        if (const auto connection = entry.first.lock()) connections.push_back(connection);
    return connections;
}

}  // namespace demobroker

// C linkage gives the factory an unmangled name that can be looked up in the loaded library.
// Nothing here keeps the returned pointer.
extern "C" broker::IBrokerModule* createBrokerModuleInstance() { return new demobroker::DemoBroker(); }
