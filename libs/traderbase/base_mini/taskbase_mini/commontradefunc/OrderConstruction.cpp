/*
 * Fills an order from a code-order parameter and builds the tag that names a parameter in log
 * lines. genOrderInfo first copies the business fields, then derives the entrust type, broker
 * price type and covered flag, and last lets fillOperationExtras add what the operation needs. The
 * sequence matters, because later steps read or replace what earlier ones set. Extra parameters
 * that fail to decode with a KDError are logged and do not stop the filling.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/MarketTests.h"

#include "recordhub/DataHelper.h"
#include "utils/KDError.h"
#include "utils/StockKey.h"

#include <boost/make_shared.hpp>

#include <fmt/format.h>

namespace kdservice {

namespace {

// The key of the text extra parameter that account types 2 and 3 carry into the order.
const char* const CARRIED_TEXT_KEY = "268435456";

// A parameter without an account counts as type 0, which matches none of the account branches in
// genOrderInfo.
int accountType(const boost::shared_ptr<CCodeOrderParam>& param) {
    return param->m_accountInfo ? param->m_accountInfo->m_nBrokerType : 0;
}

bool isHongKongConnectMarket(const std::string& market) {
    return isHgtMarket(market) || isSgtMarket(market) || isHkMarket(market);
}

// The typed extra parameter into the order's field; an absent one leaves the field, one that does
// not decode too (a DEBUG line).
template <class T>
void parseTypedExtra(const bson::BSONObj& document, EZuExtraOrderParamType type, boost::shared_ptr<T>& target) {
    try {
        // The target is the order's own pointer, taken by reference, so what the parser stores
        // there lands in the order.
        DataHelper::parserExtraParam(document, type, target);
    } catch (...) {
        KD_TASK_LOG(utils::LOG_DEBUG, "kdservice::DataHelper::parserExtraParam", "", "parserExtraParam type {0} failure.",
                    static_cast<int>(type));
    }
}

void parseRepurchaseAgreement(const boost::shared_ptr<COrderInfo>& order, const bson::BSONObj& document) {
    try {
        // Decoded into a local object and assigned only on success, so a KDError leaves the
        // order's field as it was. Other exceptions go on to the caller, unlike in
        // parseTypedExtra.
        auto agreement = boost::make_shared<CRepurchaseAgreementParam>();
        agreement->bsonValueFromObj(document);
        order->m_repurchaseAgreementParam = agreement;
    } catch (const utils::KDError& error) {
        KD_TASK_LOG(utils::LOG_DEBUG, "kdservice::CCommonTradeFunc::genOrderInfo", "",
                    "repurchase agreement param failure: {0}", error.errorMsg());
    }
}

void copyContract(const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<CCodeOrderParam>& param) {
    order->m_strContractId = param->m_strContractId;
    order->m_strContractKey = param->m_strContractKey;
}

// Declarations, after-hours fixed-price orders and special share purchases.
bool isDeclarationOperation(int operation) {
    // Both ends of the range belong to it: 57 and 64 qualify, 65 does not.
    return (operation >= 57 && operation <= 64) || operation == 1037 || operation == 1038 || operation == 1103 ||
           operation == 1104 || operation == 1175 || operation == 1178;
}

// The typed extra parameters and contract fields of the operation: the first rule that matches.
void fillOperationExtras(const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<CCodeOrderParam>& param) {
    // Order decides between overlapping rules: operation 1089 with the extra type
    // EXTRA_PARAM_TRANSACTION_IN_CASH is read as a combination exercise, and its cash parameter is
    // not parsed.
    const int operation = param->m_eOperationType;
    if (isDeclarationOperation(operation)) {
        // Replaces the covered flag genOrderInfo has just set: price type 5 gives NO, every other
        // price type YES.
        order->m_eCoveredFlag = param->m_ePriceType == 5 ? COVERED_FLAG_NO : COVERED_FLAG_YES;
        copyContract(order, param);
    } else if (operation == 1089) {
        parseTypedExtra(param->m_extraParams, EXTRA_PARAM_OPTION_COMB_EXERCISE, order->m_optionCombExerciseParam);
    } else if (operation == 1090 || operation == 1091) {
        parseTypedExtra(param->m_extraParams, EXTRA_PARAM_OPTION_COMB_STRATEGY, order->m_optionCombStrategyParam);
    } else if (param->m_nExtraParamType == EXTRA_PARAM_TRANSACTION_IN_CASH || operation == 1052 || operation == 1053) {
        parseTypedExtra(param->m_extraParams, EXTRA_PARAM_TRANSACTION_IN_CASH, order->m_transactionInCashParam);
    } else if (DataHelper::isQuotationRepurchase(param->m_eOperationType)) {
        // Their declare value and text were copied with the business fields.
        copyContract(order, param);
    } else if (DataHelper::isAgreementRepurchase(param->m_eOperationType)) {
        parseRepurchaseAgreement(order, param->m_extraParams);
    }
}

}  // namespace

// A direct repay is tagged with the bare account id; other operations add the stock key and the
// price type number, each part in brackets. The parameter must not be null, while a missing
// account gives an empty id.
std::string paramLogTag(const boost::shared_ptr<CCodeOrderParam>& param) {
    const std::string account = param->m_accountInfo ? param->m_accountInfo->m_strAccountId : std::string();
    if (DataHelper::isDirectRepay(param->m_eOperationType)) return account;
    return fmt::format("[{0}] [{1}] [{2}]", account, utils::zuStockKey(param->m_strMarket, param->m_strCode),
                       static_cast<int>(param->m_ePriceType));
}

// With a null order or parameter it logs an error and changes nothing. It does not assign volume
// or price itself, so those remain the caller's to set.
void CCommonTradeFunc::genOrderInfo(const boost::shared_ptr<COrderInfo>& order,
                                    const boost::shared_ptr<CCodeOrderParam>& param) {
    if (!order || !param) {
        KD_TASK_LOG(utils::LOG_ERROR, "kdservice::CCommonTradeFunc::genOrderInfo", "", "empty order or parameter");
        return;
    }
    order->m_accountInfo = param->m_accountInfo;
    order->m_strMarket = param->m_strMarket;
    order->m_strCode = param->m_strCode;
    order->m_strAuxName = param->m_strAuxName;
    order->m_strAuxCode = param->m_strAuxCode;
    order->m_eOperationType = param->m_eOperationType;
    order->m_nAuxFlag = param->m_nAuxFlag;
    order->m_strAuxText1 = param->m_strAuxText1;
    order->m_strRemark = param->m_strRemark;
    order->m_nAuxValue1 = param->m_nAuxValue1;
    order->m_strDeclareText1 = param->m_strDeclareText1;
    order->m_strDeclareText2 = param->m_strDeclareText2;
    order->m_nDeclareValue = param->m_nDeclareValue;
    order->m_nAuxValue7 = param->m_nAuxValue7;
    order->m_nAuxValue2 = param->m_nAuxValue2;
    order->m_nAuxValue3 = param->m_nAuxValue3;
    order->m_nAuxValue4 = param->m_nAuxValue4;

    const int account = accountType(param);
    order->m_eEntrustType = getEntrustType(account, order->m_eOperationType);
    if (DataHelper::isDirectRepay(order->m_eOperationType)) {
        order->m_dRepayAmount = param->m_dRepayAmount;
        order->m_nRepayType = param->m_nRepayType;
        // For a direct repay the parameter's own entrust type wins over the one looked up above,
        // so this has to stay after the lookup.
        order->m_eEntrustType = param->m_eEntrustType;
    }

    const int operation = param->m_eOperationType;
    if (operation == OPT_DIRECT_CASH_REPAY || operation == OPT_DIRECT_CASH_REPAY_EX) order->m_strRepayContract = param->m_strRepayContract;
    if (operation == OPT_DIRECT_SECU_REPAY || operation == OPT_DIRECT_SECU_REPAY_EX) order->m_strReturnContract = param->m_strReturnContract;

    // Types 7 and 11 take the HK price type on any market, type 12 only on the three HK markets:
    // type 12 with "SGT" does, with "SHFE" does not. The order is passed along too, so its fields
    // must be copied before this point.
    if (account == 7 || account == 11 || (account == 12 && isHongKongConnectMarket(order->m_strMarket))) {
        order->m_eBrokerPriceType = getHKBrokerPriceType(order, param);
    } else {
        order->m_eBrokerPriceType = getBrokerPriceType(param);
    }

    // Has to precede fillOperationExtras, which overwrites the flag for declaration operations.
    order->m_eCoveredFlag = (operation == OPT_OPTION_COVERED_OPEN || operation == OPT_OPTION_COVERED_CLOSE) ? COVERED_FLAG_YES : COVERED_FLAG_NO;

    if (account == 2 || account == 3) {
        std::string carried;
        // The text is written only when the parser reports it found; otherwise the order's extra
        // parameters stay untouched.
        if (parserBsonParam(param->m_extraParams, CARRIED_TEXT_KEY, carried)) {
            fillOtherParam(order->m_extraParams, CARRIED_TEXT_KEY, carried);
        }
    }

    fillOperationExtras(order, param);

    order->m_nAuxValue5 = param->m_nAuxValue5;
    order->m_nAuxValue6 = param->m_nAuxValue6;
}

}  // namespace kdservice
