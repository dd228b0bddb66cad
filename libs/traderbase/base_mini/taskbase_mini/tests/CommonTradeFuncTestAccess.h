#pragma once
// The private members of CCommonTradeFunc, for their tests.
#include "commontradefunc/CommonTradeFunc.h"

namespace kdservice {

struct CCommonTradeFuncTestAccess {
    static bool notSent(int errorId) { return CCommonTradeFunc::g_zu_not_sent_order_errors(errorId); }
    static EBrokerPriceType hkPriceType(const boost::shared_ptr<COrderInfo>& order,
                                        const boost::shared_ptr<CCodeOrderParam>& param) {
        return CCommonTradeFunc::getHKBrokerPriceType(order, param);
    }
    static EBrokerPriceType hkPriceTypeByMachTime() { return CCommonTradeFunc::getHKBrokerPriceTypeByMachTime(); }
    static EBrokerPriceType stkOptionPriceType(int priceType) {
        return CCommonTradeFunc::getStkOptionBrokerPriceType(EPriceType(priceType));
    }
    static bool isStkOptionPriceType(int priceType) { return CCommonTradeFunc::isStkOptionPriceType(EPriceType(priceType)); }
    static bool isInRegion(double price, double low, double high) { return CCommonTradeFunc::isInRegion(price, low, high); }
    static bool needAdjustPrice(int operation) { return CCommonTradeFunc::needAdjustPrice(EOperationType(operation)); }
};

}  // namespace kdservice
