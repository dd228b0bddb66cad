/*
 * Builds the BSON documents that modules receive from typed client records, and maps a query's
 * data kind to a module function name. AccountParts links the steps: it is formed from an account
 * record or split out of a key text, then supplies the account fields of orders and cancels. The
 * functions keep no state between calls, and the order and query builders rely on the nested
 * records they read being set.
 */
#include "ModuleRequests.h"

#include "marketcode.h"
#include "recbag/RecordKey.h"
#include "utils/StringHelper.h"

#include <cstdlib>
#include <vector>

namespace broker {
namespace {

// The module functions of the data kinds 16280, 16281, ... in order.
const char* const kQueryFunctions[] = {
    "queryAccount",        "queryPosition",        "queryOrder",
    "queryBusiness",       "queryPositionDetail",  "queryCombinePosition",
    "queryInstrumentMarginRate", "queryRawCtp",    "queryInvestor",
};
// A kind minus this value is the index into kQueryFunctions, so the table order is fixed: 16286
// gives 6, queryInstrumentMarginRate.
constexpr int kFirstQueryKind = 16280;
constexpr int kMarginRateKind = 16286;
constexpr int kRawCtpKind = 16287;

// Adds a nested param object to the query document. The investor and broker ids go in first, so a
// query without parameters, or whose first one is of another type, still yields a complete object:
// the sub-builder closes it when it goes out of scope.
void appendRawCtpParams(bson::BSONObjBuilder& document, const kdservice::CQueryDataReq& query,
                        const kdservice::CAccountInfo& account) {
    document.append("function", "ReqQueryMaxOrderVolume");
    bson::BSONObjBuilder param(document.subobjStart("param"));
    param.append("InvestorID", account.m_strAccountId);
    param.append("BrokerID", account.m_strBrokerID);
    if (query.m_vParams.empty()) return;
    const auto volume = boost::dynamic_pointer_cast<kdservice::CFutureQueryOpVolumeResp>(query.m_vParams.front());
    if (!volume) return;
    param.append("ExchangeID", volume->m_strExchangeID);
    param.append("InstrumentID", volume->m_strInstrumentID);
    param.append("OffsetFlag", volume->m_nOffsetFlag);
    param.append("Direction", volume->m_nDirection);
    param.append("HedgeFlag", volume->m_nHedgeFlag);
}

}  // namespace

// The numeric platform becomes text: platform 7, broker "9000" and account "123" give module key
// "7_9000" and account key "7_9000_123".
AccountParts accountParts(const kdservice::CAccountInfo& account) {
    return AccountParts{std::to_string(account.m_nPlatformID), account.m_strBrokerID, account.m_strAccountId};
}

bool splitAccountKey(const std::string& text, AccountParts& parts) {
    std::vector<std::string> pieces;
    utils::split(pieces, text, kdservice::KEY_SPLITTER);
    // "a____7____9000____b____123" splits into five pieces and gives platform 7, broker 9000 and
    // account 123; with fewer pieces parts is left as passed.
    if (pieces.size() < 5) return false;
    parts = AccountParts{pieces[1], pieces[2], pieces[4]};
    return true;
}

bson::BSONObj loginDocument(const kdservice::CAccountInfo& account) {
    bson::BSONObjBuilder document;
    {
        // The inner scope closes the array before the next field is appended, as both builders
        // write into the same buffer.
        bson::BSONArrayBuilder addresses(document.subarrayStart("addresses"));
        for (const std::string& address : account.m_vAddresses) addresses.append(address);
    }
    document.append("userName", account.m_strAccountId);
    document.append("password", account.m_strPassword);
    document.append("platformId", account.m_nPlatformID);
    document.append("brokerId", account.m_strBrokerID);
    document.append("accountType", account.m_nAccountType);
    document.append("authCode", account.m_strAuthCode);
    document.append("AppID", account.m_strAppID);
    return document.obj();
}

bson::BSONObj orderDocument(const kdservice::COrderParamV2& order, const AccountParts& account) {
    bson::BSONObjBuilder document;
    document.append("OrderRef", std::to_string(order.m_orderRef->m_nOrderRef));
    document.append("AccountID", account.accountId);
    document.append("InstrumentID", order.m_strInstrumentID);
    document.append("OffsetFlag", order.m_nOffsetFlag);
    document.append("HedgeFlag", order.m_orderDirection->m_nHedgeFlag);
    document.append("Direction", order.m_orderDirection->m_nDirection);
    document.append("Price", order.m_dPrice);
    // The cast selects the 64-bit integer append, whatever integer type the record uses.
    document.append("Volume", static_cast<long long>(order.m_nVolume));
    document.append("ExchangeID", getMarketCode(order.m_nMarket));
    document.append("OrderPriceType", order.m_nOrderPriceType);
    return document.obj();
}

bson::BSONObj cancelDocument(const kdservice::CCancelParam& cancel, const AccountParts& account) {
    bson::BSONObjBuilder document;
    document.append("OrderRef", std::to_string(cancel.m_nOrderRef));
    document.append("AccountID", account.accountId);
    document.append("PlatformID", account.platformId);
    document.append("BrokerID", account.brokerId);
    document.append("OrderSysID", cancel.m_strOrderSysID);
    // Unlike in the order document, the market code goes through getExchangeId here, so the two
    // ExchangeID fields are not built alike.
    document.append("ExchangeID", getExchangeId(getMarketCode(cancel.m_nMarket)));
    return document.obj();
}

bool queryRequest(const kdservice::CQueryDataReq& query, std::string& function, bson::BSONObj& document) {
    const int index = query.m_nDataType - kFirstQueryKind;
    // Kind 16279 gives -1 and 16289 gives 9, both refused; function and document then keep what
    // the caller passed.
    if (index < 0 || index >= static_cast<int>(std::size(kQueryFunctions))) return false;
    function = kQueryFunctions[index];
    const kdservice::CAccountInfo& account = *query.m_accountInfo;
    bson::BSONObjBuilder builder;
    builder.append("AccountID", account.m_strAccountId);
    builder.append("PlatformID", account.m_nPlatformID);
    builder.append("BrokerID", account.m_strBrokerID);
    if (query.m_nDataType == kMarginRateKind) {
        // The market travels as decimal text; leading digits count, none at all is market 0.
        builder.append("ExchangeID", getMarketCode(std::atoi(query.m_strMarket.c_str())));
        builder.append("InstrumentID", query.m_strCode);
        builder.append("HedgeFlag", query.m_nHedgeFlag);
    } else if (query.m_nDataType == kRawCtpKind) {
        appendRawCtpParams(builder, query, account);
    }
    document = builder.obj();
    return true;
}

}  // namespace broker
