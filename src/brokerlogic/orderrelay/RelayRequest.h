#pragma once
// A "future_trade" request as the relay reads it: the broker function, the record handed to the
// module unchanged ("param"."req"), and the (platform, broker, account) the record names. Where
// the record keeps those three fields depends on the function:
//   "login"                                   "platformId", "brokerId", "userName" of the record
//   "updateTradingAccountPassword", "updateUserPassword", "queryData", "querySettlementInfo"
//                                             "m_nPlatformID", "m_strBrokerID", "m_strAccountID"
//                                             of its document "account"
//   "internalTransfer"                        the same of its document "m_stk_accountInfo"
//   any other function                        "PlatformID", "BrokerID", "AccountID" of the record
// Names compare exactly. Types are strict: texts, a 32-bit integer platform id, documents.
#include <bson/bson.hpp>

#include <string>

namespace broker {

struct RelayRequest {
    std::string function;
    bson::BSONObj record;
    int platformId = -1;
    std::string brokerId;
    std::string accountId;

    // "<platform id>_<broker id>": the module's key in the module map.
    std::string moduleKey() const { return std::to_string(platformId) + "_" + brokerId; }
    // "<module key>_<account id>": the account key the module is called with.
    std::string moduleAccountKey() const { return moduleKey() + "_" + accountId; }
    // Orders and cancels run on the order strand, every other function on the query strand.
    bool onOrderStrand() const { return function == "order" || function == "cancel"; }
};

// Raises bson::assertion (a std::exception) for a field that is absent or of another type.
RelayRequest parseRequest(const bson::BSONObj& request);

}  // namespace broker
