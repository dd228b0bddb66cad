#pragma once
// What the data centre knows about operations, platforms, order states and typed extra
// parameters. Stateless apart from the cached terminal identity; callable from any thread.
#include "recordhub/AccountData.h"

#include "corerecs/InstrumentDetail.h"
#include "corerecs/OperationType.h"
#include "corerecs/TradeCodes.h"
#include "orderrecs/OrderInfo.h"

#include "bson/BSONObj.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

namespace kdservice {

class DataHelper {
public:
    // A buying operation (isBuyOpt of the base library): its orders go out with direction 48,
    // all others with 49.
    static bool isBuy(EOperationType operation);

    // The open/close flag of a futures or option operation: opens 48, closes 49, closes of
    // today's positions 51, of older positions 52; OFFSET_FLAG_INVALID for any other operation.
    static EOffset_Flag_Type getOffsetFlagByOperation(EOperationType operation);

    // Direct cash repayment (25, 1024): the order names no instrument.
    static bool isDirectRepay(EOperationType operation);
    // The agreement-repurchase operations (1045 to 1051, 1063 to 1077 but 1074, 1092, 1093),
    // priced per hundred.
    static bool isAgreementRepurchase(EOperationType operation);
    // The quotation-repurchase operations (1032 to 1036).
    static bool isQuotationRepurchase(EOperationType operation);

    // Trade platform 1, an outside algorithmic platform that stamps its orders' tags itself;
    // 0 (the terminal) and every other value are not.
    static bool isAlgoTradePlatform(int platform);

    // A tag's order type whose task places its volume slice by slice through the algorithmic
    // trade driver, which the task centre gives it (also on restore): algorithmic (1), random-volume
    // (2) and time-weighted (3) slices. Such a task's orders are kept as records of their own, even
    // once it is finished.
    static bool isAlgoOrderType(int orderType);

    // A bond order under the new matching rules: a bond trade category (bondTradeType not 0) of
    // a bond (classifier type 100016) on "SH" or "SZ" that the instrument's category does not
    // exclude (isNewRulesBondMatchDealBlack of the base library; no instrument record excludes
    // nothing).
    static bool isNewRulesBond(const std::string& market, const std::string& code, EOperationType operation,
                               EBondTradeType bondTradeType);

    // The operation under which an option's volume is asked: call exercise (38) for an option
    // whose CategoryLetter is "C", put exercise (39) for "P"; OPT_INVALID for anything else or
    // no instrument.
    static EOperationType isCallOrPut(const std::shared_ptr<CInstrumentDetail>& instrument);

    // Whether the document holds the typed extra parameter, under the decimal text of the type.
    static bool isExitsExtraType(const bson::BSONObj& document, EZuExtraOrderParamType type);
    // Replaces `target` by a new T decoded from the typed extra parameter when the document holds
    // it as an embedded document; false, target untouched, when it does not. A document that
    // does not decode as a T throws utils::KDError and leaves the target untouched.
    template <class T>
    static bool parserExtraParam(const bson::BSONObj& document, EZuExtraOrderParamType type,
                                 boost::shared_ptr<T>& target) {
        bson::BSONObj element;
        if (!extraDocument(document, type, element)) return false;
        auto decoded = boost::make_shared<T>();
        decoded->bsonValueFromObj(element);
        target = decoded;
        return true;
    }

    // The identity text of this terminal that orders carry (genLocalInfo of the base library
    // for the primitive's order address); computed again only when that address changes.
    static std::string getLocalInfo();
    // The name of an order state (EEntrustStatus); "未知" for a value without one.
    static std::string getOrderStatusString(int status);

    // Brings the order's dealt volume, business volume and dealt amount up to the sum of the
    // account's deals of that order (CDealDetailV2 whose task tag carries the order's number).
    // An order without number, or without a deal yet, is left as it is.
    static void updateOrderByDeal(const boost::shared_ptr<CAccountData>& accountData,
                                  const boost::shared_ptr<COrderInfo>& order);

private:
    // The typed extra parameter as an embedded document; false when absent or not a document.
    static bool extraDocument(const bson::BSONObj& document, EZuExtraOrderParamType type, bson::BSONObj& element);
};

}  // namespace kdservice
