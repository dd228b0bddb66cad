/*
 * Finds the price an order goes out at and keeps it on the instrument's tick. getOrderPrice
 * chooses between the parameter's own price and one read from the quote, according to operation
 * and price type. adjustOrdinaryPrice applies the parameter's price offset to a given price and
 * holds the result within the quote's limits, and getCurrentPrice prices a plain buy or sell
 * without an order parameter. An absent price is a marker value and not a usable number, so it is
 * tested for before a price is scaled or accepted.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/MarketTests.h"

#include "recordhub/DataHelper.h"
#include "recordhub/PriceDataHelper.h"
#include "recordhub/PriceTypes.h"
#include "tbfunc/InstrumentClassification.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <algorithm>
#include <cfloat>
#include <iterator>

namespace kdservice {

namespace {

// Transfers, subscriptions and redemptions, repayments, locks, conversions and combination orders.
const int UNADJUSTED_PRICE_OPERATIONS[] = {25,   26,   27,   40,   41,   51,   52,   55,   56,   1004,
                                          1005, 1021, 1024, 1090, 1091, 1109, 1110, 1111, 1112};

// A limit price of the quote: absent when not set or not above 0.
bool isLimitSet(double limit) { return !isAbsentValue(limit) && limit > 0; }

// Market-price orders of these instruments go out at the parameter's own price.
bool takesOwnPriceAtMarket(const std::string& market, const std::string& code) {
    if (isTypedStock(1172, market, code, "")) return true;
    const auto& classifier = *utils::CSingletonT<StockTypeCenter>::instance();
    for (const int type : {101, 103, 105}) {
        if (classifier.isTypedStock(type, market, code)) return true;
    }
    return isBjMarket(market);
}

}  // namespace

bool CCommonTradeFunc::needAdjustPrice(EOperationType operation) {
    return std::find(std::begin(UNADJUSTED_PRICE_OPERATIONS), std::end(UNADJUSTED_PRICE_OPERATIONS), operation) ==
           std::end(UNADJUSTED_PRICE_OPERATIONS);
}

// Both bounds are inclusive with a tolerance of 1e-5, and an absent bound leaves its side open.
// With a low bound of 10, 9.999995 is inside and 9.9999 is outside. A bound of 0 is a real bound.
bool CCommonTradeFunc::isInRegion(double price, double low, double high) {
    if (!isAbsentValue(low) && price - low < -1e-5) return false;
    if (!isAbsentValue(high) && price - high > 1e-5) return false;
    return true;
}

bool CCommonTradeFunc::getOrderPrice(const boost::shared_ptr<CCodeOrderParam>& param,
                                     const boost::shared_ptr<CPriceData>& quote, double& price, double& rawPrice,
                                     std::string& error, const boost::shared_ptr<CAutoPriceParam>& autoPrice) {
    const EOperationType operation = param->m_eOperationType;
    const EPriceType priceType = param->m_ePriceType;
    // Succeeds without writing price or rawPrice, so the caller must have given both a value
    // beforehand.
    if (operation == 51 || operation == 52 || operation == 1090 || operation == 1091) return true;
    if (DataHelper::isQuotationRepurchase(operation) || operation == 1052 || operation == 1053) {
        price = rawPrice = param->m_dPrice;
        return true;
    }
    if (DataHelper::isAgreementRepurchase(operation)) {
        // Priced per hundred; an absent price stays absent instead of overflowing to infinity.
        price = rawPrice = isAbsentValue(param->m_dPrice) ? DBL_MAX : param->m_dPrice * 100;
        return true;
    }
    // Only a fixed price can do without a quote. The test stands before the choice below, which
    // hands the quote on for most other types.
    if (!quote && priceType != PRTP_FIX) {
        error = paramLogTag(param) + " 当前价格无效!";
        return false;
    }
    const bool marketPrice = isMarketPrice(priceType);
    // A market price type needs the parameter's price even when the quote later supplies the order
    // price.
    if ((priceType == 49 || marketPrice) && isAbsentValue(param->m_dPrice)) {
        error = paramLogTag(param) + " 当前价格无效";
        return false;
    }

    const std::string& market = param->m_strMarket;
    const std::string& code = param->m_strCode;
    double chosen = DBL_MAX;
    if (priceType == PRTP_FIX || priceType == 26 || priceType == 49 ||
        (marketPrice && takesOwnPriceAtMarket(market, code))) {
        chosen = getPriceByPrecision(market, code, param->m_dPrice);
    } else {
        // The volume and the automatic settings are passed on only together, for PRTP_AUTO with
        // settings given; otherwise the call gets 0 and a null pointer.
        const bool automatic = priceType == PRTP_AUTO && autoPrice;
        const double quoted = CPriceDataHelper::getPriceForOrder(
            quote, priceType, operation, automatic ? param->m_nVolume : 0,
            automatic ? autoPrice : boost::shared_ptr<CAutoPriceParam>(), false, false, 0);
        chosen = getPriceByPrecision(market, code, quoted);
    }
    price = rawPrice = chosen;
    // Operations whose price is not adjusted may succeed with an absent price; for the others it
    // is an error.
    if (needAdjustPrice(operation) && isAbsentValue(price)) {
        error = paramLogTag(param) + " 当前委托价格无效!";
        return false;
    }
    return true;
}

// The order of steps matters: offset, then limits, then rounding. A buy at 10.00 with an offset of
// 0.05 becomes 10.05 and, under an upper limit of 10.03, ends at 10.03; a sell at 10.00 goes down
// to 9.95 instead.
double CCommonTradeFunc::adjustOrdinaryPrice(double price, const boost::shared_ptr<CPriceData>& quote,
                                             const boost::shared_ptr<CCodeOrderParam>& param) {
    if (!needAdjustPrice(param->m_eOperationType)) return price;
    const std::string& market = param->m_strMarket;
    const std::string& code = param->m_strCode;
    // Market and fixed types are only rounded: neither the offset nor the quote's limits touch
    // them.
    if (isMarketPrice(param->m_ePriceType) || isFixPriceType(param->m_ePriceType)) {
        return getPriceByPrecision(market, code, price);
    }
    if (!isAbsentValue(param->m_dSuperPriceValue)) {
        price += DataHelper::isBuy(param->m_eOperationType) ? param->m_dSuperPriceValue : -param->m_dSuperPriceValue;
    }
    if (!quote) return getPriceByPrecision(market, code, price);  // no limits to keep to
    if (isLimitSet(quote->m_dUpStopPrice) && price - quote->m_dUpStopPrice > 1e-5) {
        price = quote->m_dUpStopPrice;
    } else if (isLimitSet(quote->m_dDownStopPrice) && price - quote->m_dDownStopPrice < -1e-5) {
        price = quote->m_dDownStopPrice;
    }
    return getPriceByPrecision(market, code, price);
}

void CCommonTradeFunc::getCurrentPrice(EPriceType priceType, const boost::shared_ptr<CPriceData>& quote,
                                       double specifiedPrice, bool isBuy, double offset, double& price,
                                       double& basePrice) {
    // A specified price is returned as given, with no offset and no rounding, and the quote is not
    // read.
    if (priceType == PRTP_FIX) {
        price = basePrice = specifiedPrice;
        return;
    }
    price = basePrice = CPriceDataHelper::getPriceForOrder(quote, priceType, isBuy ? OPT_BUY : OPT_SELL, 0,
                                                           boost::shared_ptr<CAutoPriceParam>(), false, false, 0);
    // Only price takes the offset; basePrice keeps the value before it. A sell at 10.00 with an
    // offset of 0.02 gives price 9.98 and basePrice 10.00.
    if (!isMarketPrice(priceType) && !isAbsentValue(offset)) price += isBuy ? offset : -offset;
    // Without a quote there is no price to round.
    if (!quote || quote->m_strMarket == "HGT" || quote->m_strMarket == "SGT") return;
    price = getPriceByPrecision(quote->m_strMarket, quote->m_strCode, price);
    basePrice = getPriceByPrecision(quote->m_strMarket, quote->m_strCode, basePrice);
}

}  // namespace kdservice
