#pragma once
// The demo broker module: a broker module library (demobroker.so) over the host stand-in's
// simulated broker counter. It serves both gateway programs' request forms:
//   "login"  {"userName", "password"}: checks the password; the account is then logged in on
//            that connection.
//   "order"  {"AccountID", "InstrumentID", "ExchangeID", "Direction" (48 buy, 49 sell), "Price",
//            "Volume", "OrderRef"}: accepted with {"OrderSysID", "OrderRef"}, or refused; an
//            accepted order fills whole after [demobroker] fill_delay_ms on the module's loop, and
//            the fill is pushed to the connection as {"method": "onDeal", "params": {...}}.
//   "cancel" {"AccountID", "OrderSysID"}: {"OrderSysID"} for a working order, else refused.
//   "queryAccount", "queryPosition", "queryOrder" {"AccountID"}, or "queryData" with the query
//            record's {"m_nDataType": 16280, 16281 or 16282, "account": {"m_strAccountID"}}:
//            {"AccountID", "Funds"}, {"content": [positions]}, {"content": [orders]}.
// Every answer is the networking library's reply under the request's seq: status 0 with the
// result, or status 1 with {"error": text}. Every function but login needs the account logged in
// on the same connection. pushData documents go to every connection with a login, as
// {"method": "pushData", "params": document}; onError forgets the logins of a lost connection.
#include "BrokerCounter.h"
#include "IBrokerModule.h"

#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace demobroker {

class DemoBroker final : public broker::IBrokerModule {
public:
    DemoBroker();
    ~DemoBroker() override;

    bool init(const boost::shared_ptr<utils::Configuration>& configuration) override;
    void request(const std::string& function, const std::string& accountKey, const bson::BSONObj& params,
                 long long seq, const boost::shared_ptr<net::NetConnection>& connection) override;
    void onError(const bson::BSONObj& error, const std::string& moduleKey, long long seq,
                 const boost::shared_ptr<net::NetConnection>& connection) override;
    void pushData(const bson::BSONObj& document) override;
    void setRPCServer(const boost::shared_ptr<net::RPCServer>& server) override;
    void setRPCEngine(net::RPCEngine* engine) override;

private:
    typedef boost::shared_ptr<net::NetConnection> ConnectionPtr;

    void login(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection);
    void order(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection);
    void cancel(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection);
    // kind: 16280 funds, 16281 positions, 16282 orders.
    void query(int kind, const std::string& accountId, long long seq, const ConnectionPtr& connection);
    // Fills the order on the module's loop after the fill delay and pushes the fill to the connection.
    void scheduleFill(const std::string& orderSysId, const ConnectionPtr& connection);

    bool isLoggedIn(const ConnectionPtr& connection, const std::string& accountId);
    std::vector<ConnectionPtr> loggedInConnections();

    const std::shared_ptr<host::BrokerCounter> m_counter;
    int m_nFillDelayMs = 0;
    boost::shared_ptr<net::RPCServer> m_server;  // kept: the program holds it only while loading

    std::mutex m_loginLock;  // guards m_logins
    std::map<boost::weak_ptr<net::NetConnection>, std::set<std::string>,
             boost::owner_less<boost::weak_ptr<net::NetConnection>>>
        m_logins;
};

}  // namespace demobroker
