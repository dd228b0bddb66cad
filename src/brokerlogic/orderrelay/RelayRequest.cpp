/*
 * Reads a request in two steps: first the record and the function name, then the account fields,
 * whose place and names the function decides. The accessors raise on a wrong type, so a caller
 * gets a complete request or an exception.
 */
#include "RelayRequest.h"

namespace broker {
namespace {

// The record that names the account of the function, and the names of its three fields.
struct AccountFields {
    // Either the record itself or a document inside it.
    bson::BSONObj holder;
    const char* platformId;
    const char* brokerId;
    const char* accountId;
};

AccountFields accountFields(const std::string& function, const bson::BSONObj& record) {
    if (function == "login") return {record, "platformId", "brokerId", "userName"};
    if (function == "updateTradingAccountPassword" || function == "updateUserPassword" || function == "queryData" ||
        function == "querySettlementInfo")
        return {record.getField("account").Obj(), "m_nPlatformID", "m_strBrokerID", "m_strAccountID"};
    if (function == "internalTransfer")
        return {record.getField("m_stk_accountInfo").Obj(), "m_nPlatformID", "m_strBrokerID", "m_strAccountID"};
    // For "order" with PlatformID 7, BrokerID "9999" and AccountID "u1", the module key becomes
    // "7_9999" and the account key "7_9999_u1".
    return {record, "PlatformID", "BrokerID", "AccountID"};
}

}  // namespace

RelayRequest parseRequest(const bson::BSONObj& request) {
    RelayRequest parsed;
    parsed.record = request.getField("param").Obj().getField("req").Obj();
    parsed.function = request.getField("function").String();
    const AccountFields fields = accountFields(parsed.function, parsed.record);
    parsed.platformId = fields.holder.getField(fields.platformId).Int();
    parsed.brokerId = fields.holder.getField(fields.brokerId).String();
    parsed.accountId = fields.holder.getField(fields.accountId).String();
    return parsed;
}

}  // namespace broker
