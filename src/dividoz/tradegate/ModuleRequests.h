#pragma once
// The gateway's clients send records; broker modules take BSON documents. This unit turns the
// records of login, orderV2, cancelV2 and queryData into the module's documents (keys in the
// module's order) and splits the account keys that orders and cancels carry.
#include "corerecs/AccountInfo.h"
#include "corerecs/QueryDataReq.h"
#include "dealrecs/GatewayRequests.h"

#include <bson/bson.hpp>

#include <string>

namespace broker {

// The parts of an account a request names, and the keys formed from them.
struct AccountParts {
    std::string platformId;
    std::string brokerId;
    std::string accountId;

    // "<platform>_<broker>": the module's key in the module map.
    std::string moduleKey() const { return platformId + "_" + brokerId; }
    // "<platform>_<broker>_<account>": the account key a module is called with.
    std::string moduleAccountKey() const { return moduleKey() + "_" + accountId; }
};

// The parts of an account record (login, queryData).
AccountParts accountParts(const kdservice::CAccountInfo& account);

// The parts of an order's or cancel's account key text: parts separated by "____", of which the
// second is the platform, the third the broker and the fifth the account. False with fewer than
// five parts.
bool splitAccountKey(const std::string& text, AccountParts& parts);

// Module function "login".
bson::BSONObj loginDocument(const kdservice::CAccountInfo& account);
// Module function "order"; the record's order-reference and order-direction parts must be set.
bson::BSONObj orderDocument(const kdservice::COrderParamV2& order, const AccountParts& account);
// Module function "cancel".
bson::BSONObj cancelDocument(const kdservice::CCancelParam& cancel, const AccountParts& account);

// The module function of the query's data kind and its document; false for a kind outside
// 16280..16288. The query's account record must be set.
bool queryRequest(const kdservice::CQueryDataReq& query, std::string& function, bson::BSONObj& document);

}  // namespace broker
