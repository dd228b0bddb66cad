/*
 * Translates price types and operations into the broker price type that an order carries. For a
 * parameter the market decides first, then the price type, and the operation table answers only
 * when neither has. Hong Kong and stock option orders have their own mappings, and
 * mirqOrderMarketPrice adjusts a finished order in place. Types that match no rule end in a fixed
 * fallback, so a lookup does not fail.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/HostClock.h"
#include "commontradefunc/InstrumentLookup.h"
#include "commontradefunc/MarketTests.h"
#include "taskfunc/TaskFunc.h"

#include "recordhub/DataHelper.h"
#include "recordhub/PriceTypes.h"
#include "utils/DateTime.h"

#include <string>

namespace kdservice {

namespace {

// Operations first..last give the broker price type `type`, or with `perOperation` type plus the
// operation's distance from first.
struct OperationPriceTypes {
    // Both ends of the range belong to it.
    int first;
    int last;
    int type;
    bool perOperation;
};

// Operation 1034 lies in the row 1032 to 1036, which counts per operation, and gives 61 + 2 = 63;
// 26 and 27 both give 79. The ranges do not overlap, so their order has no effect, and a new row
// must keep it that way because the first match wins. Operations 1090 and 1091 are absent since
// the overload for a parameter maps them by price type.
const OperationPriceTypes OPERATION_PRICE_TYPES[] = {
    {51, 51, 58, false},       {52, 52, 59, false},       {1032, 1036, 61, true},    {26, 27, 79, false},
    {1004, 1005, 81, false},   {1109, 1112, 81, false},   {1052, 1053, 82, false},   {55, 56, 107, false},
    {57, 58, 108, false},      {59, 60, 109, false},      {61, 62, 110, false},      {63, 64, 111, false},
    {1025, 1026, 112, false},  {65, 66, 113, false},      {67, 68, 114, false},      {1027, 1028, 115, false},
    {1029, 1030, 116, false},  {1043, 1044, 117, false},  {1101, 1101, 118, false},  {42, 43, 119, false},
    {44, 45, 120, false},      {46, 47, 121, false},      {48, 49, 122, false},      {1013, 1014, 122, false},
    {1037, 1038, 143, false},  {1103, 1104, 143, false},  {1045, 1046, 144, true},   {1047, 1047, 146, false},
    {1077, 1077, 146, false},  {1048, 1051, 147, true},   {1063, 1064, 151, false},  {1065, 1076, 152, true},
    {1092, 1096, 159, true},   {1089, 1089, 164, false},  {1087, 1088, 179, true},   {1098, 1098, 181, false},
    {1099, 1100, 182, false},  {1102, 1102, 183, false},  {1105, 1108, 184, true},   {1126, 1127, 190, false},
    {1128, 1131, 191, false},  {1132, 1133, 192, false},  {1134, 1137, 193, false},  {1138, 1139, 194, false},
    {1140, 1143, 195, false},  {1144, 1147, 196, false},  {1148, 1149, 197, false},  {1150, 1151, 198, false},
    {1152, 1153, 199, false},  {1158, 1158, 205, false},  {1175, 1175, 209, false},  {1178, 1178, 211, false},
    {1183, 1183, 216, false},  {2601, 2602, 217, true},
};

bool inRange(int value, int first, int last) { return value >= first && value <= last; }

EBrokerPriceType brokerType(int value) { return static_cast<EBrokerPriceType>(value); }

// The stock exchanges' market-order kinds 44 to 48 as the broker names them; 0 for other types.
int exchangeMarketOrderType(int priceType) {
    switch (priceType) {
        case 44: return 84;
        case 45: return 86;
        case 46: return 87;
        case 47: return 88;
        case 48: return 89;
        default: return 0;
    }
}

bool isFuturesMarket(const std::string& market) {
    return isDceMarket(market) || isCzceMarket(market) || isShfeMarket(market) || isGfexMarket(market) ||
           isCffexMarket(market) || isIneMarket(market);
}

// The futures markets' rule: `variant` is the parameter's market-price variant (1 or 2, 0 when it
// names none).
int futuresBrokerPriceType(const std::string& market, int priceType, int variant) {
    // CZCE has no second variant in this rule: where variant 2 leads to 133 or 89 elsewhere, CZCE
    // gets 130 or 50.
    const bool czce = isCzceMarket(market);
    if (priceType == 12 || inRange(priceType, 18, 20)) {
        // Variant 1 is tested first and therefore beats price type 20.
        if (variant == 1 || priceType == 19) return 132;
        const bool second = variant == 2 || priceType == 20;
        // For type 12 with no variant, SHFE, INE and CFFEX give 50 while DCE, CZCE and GFEX give
        // 130; with variant 2, all but CZCE give 133.
        if (isShfeMarket(market) || isIneMarket(market) || isCffexMarket(market)) return second ? 133 : 50;
        return second && !czce ? 133 : 130;
    }
    if (inRange(priceType, 21, 24)) {
        // On CFFEX the types 21 to 24 become 134 to 137 through the common mapping; the other
        // futures markets use one type for all four.
        return isCffexMarket(market) ? CCommonTradeFunc::getBrokerMarketPriceType(EPriceType(priceType)) : 130;
    }
    // The variant also counts for the remaining price types, so a parameter that names variant 1
    // gives 87 whatever other type it holds.
    if (variant == 1 || priceType == 46) return 87;
    if ((variant == 2 || priceType == 48) && !czce) return 89;
    return 50;
}

}  // namespace

// Scans the table from the top; an operation outside all rows gives BROKER_PRICE_TYPE_50.
EBrokerPriceType CCommonTradeFunc::getBrokerPriceType(EOperationType operation) {
    for (const auto& row : OPERATION_PRICE_TYPES) {
        if (inRange(operation, row.first, row.last)) {
            return brokerType(row.perOperation ? row.type + (operation - row.first) : row.type);
        }
    }
    return BROKER_PRICE_TYPE_50;
}

EBrokerPriceType CCommonTradeFunc::getBrokerMarketPriceType(EPriceType priceType) {
    if (priceType == 12) return brokerType(130);
    // Consecutive types map by distance: 18 gives 131, 20 gives 133 and 24 gives 137. The futures
    // rule returns the same 132 and 133 for 19 and 20, so the two have to change together.
    if (inRange(priceType, 18, 24)) return brokerType(131 + (priceType - 18));
    if (inRange(priceType, 27, 29)) return brokerType(140 + (priceType - 27));
    if (priceType == 42) return brokerType(88);
    if (priceType == 43) return brokerType(85);
    const int exchangeType = exchangeMarketOrderType(priceType);
    return exchangeType ? brokerType(exchangeType) : BROKER_PRICE_TYPE_50;
}

// The tests run from the most specific to the most general, and the first that applies decides. A
// futures order thus never reaches the operation table.
EBrokerPriceType CCommonTradeFunc::getBrokerPriceType(const boost::shared_ptr<CCodeOrderParam>& param) {
    const std::string& market = param->m_strMarket;
    const EPriceType priceType = param->m_ePriceType;
    if (isFuturesMarket(market)) {
        // Stays 0, meaning no variant, when the key is absent or cannot be decoded, since
        // parserBsonParam then leaves it untouched.
        int variant = 0;
        parserBsonParam(param->m_extraParams, std::to_string(EXTRA_PARAM_FUTURE_MARKET_PRICE), variant);
        return brokerType(futuresBrokerPriceType(market, priceType, variant));
    }
    // A market price that the instrument does not support gets BROKER_PRICE_TYPE_50 at once
    // instead of falling through to the operation table.
    if (isRealMarketPrice(priceType)) {
        return isSupportMarketPrice(market, param->m_strCode, priceType) ? getBrokerMarketPriceType(priceType)
                                                                         : BROKER_PRICE_TYPE_50;
    }
    if (priceType == 26) return brokerType(139);
    if (param->m_eOperationType == 1090) {
        // Types 50 to 57 become 165 to 172 for operation 1090, and the next operation continues at
        // 173, so the same price type gives a different result for each.
        return inRange(priceType, 50, 57) ? brokerType(165 + (priceType - 50)) : BROKER_PRICE_TYPE_50;
    }
    if (param->m_eOperationType == 1091) {
        return inRange(priceType, 50, 55) ? brokerType(173 + (priceType - 50)) : BROKER_PRICE_TYPE_50;
    }
    return getBrokerPriceType(param->m_eOperationType);
}

// A type named by the parameter takes precedence over the exchange status, but a sale of less than
// one lot overrides both. order is dereferenced without a test and must not be null.
EBrokerPriceType CCommonTradeFunc::getHKBrokerPriceType(const boost::shared_ptr<COrderInfo>& order,
                                                        const boost::shared_ptr<CCodeOrderParam>& param) {
    int chosen = 0;
    // The same constant acts as a flag bit and, written as text, as the key of the value. The flag
    // must be set, the value must decode, and it must be 92 or 93; otherwise the status decides.
    const bool ownType = (param->m_nExtraParamType & EXTRA_PARAM_HK_BROKER_PRICE_TYPE) != 0 &&
                         parserBsonParam(param->m_extraParams, std::to_string(EXTRA_PARAM_HK_BROKER_PRICE_TYPE), chosen) &&
                         (chosen == 92 || chosen == 93);
    EBrokerPriceType result = BROKER_PRICE_TYPE_93;
    if (ownType) {
        result = brokerType(chosen);
    } else {
        // Looked up only without a type of the parameter's own; a missing status keeps 93.
        const auto status = getAccountExchangeStatus(order->m_accountInfo, order->m_strMarket, order->m_strCode);
        if (status && (status->m_nInstrumentStatus == 48 || status->m_nInstrumentStatus == 51)) {
            result = BROKER_PRICE_TYPE_92;
        }
    }
    if (order->m_eOperationType == OPT_SELL) {
        const auto instrument = findInstrument(order->m_strMarket, order->m_strCode);
        // With a lot size of 500, selling 300 gives 94, while 500 keeps the type chosen above. An
        // unknown instrument changes nothing.
        if (instrument && order->m_nVolume < instrument->getLotSize()) result = BROKER_PRICE_TYPE_94;
    }
    return result;
}

EBrokerPriceType CCommonTradeFunc::getHKBrokerPriceTypeByMachTime() {
    const int64_t now = hostNowSeconds();
    int date = 0;
    int time = 0;
    utils::secondsToTime(now, date, time);
    // Both bounds belong to the range: a time of 92200 gives type 92, 92201 gives 93, and 160000
    // gives 92 again.
    return inRange(time, 92201, 159999) ? BROKER_PRICE_TYPE_93 : BROKER_PRICE_TYPE_92;
}

EBrokerPriceType CCommonTradeFunc::getStkOptionBrokerPriceType(EPriceType priceType) {
    // Types 25 to 29 become 138 to 142.
    if (inRange(priceType, 25, 29)) return brokerType(138 + (priceType - 25));
    const int exchangeType = exchangeMarketOrderType(priceType);
    return exchangeType ? brokerType(exchangeType) : BROKER_PRICE_TYPE_49;
}

// Accepts exactly the types that getStkOptionBrokerPriceType maps without its fallback, so a range
// added there has to be added here too.
bool CCommonTradeFunc::isStkOptionPriceType(EPriceType priceType) {
    return inRange(priceType, 25, 29) || inRange(priceType, 44, 48);
}

// Changes the caller's order and returns the same pointer; a null order gives an empty one.
boost::shared_ptr<COrderInfo> CCommonTradeFunc::mirqOrderMarketPrice(const boost::shared_ptr<COrderInfo>& order) {
    if (!order) {
        KD_TASK_LOG(utils::LOG_INFO, "kdservice::CCommonTradeFunc::mirqOrderMarketPrice", "", " orderPtr is NULL ");
        return {};
    }
    if (order->m_eBrokerPriceType == BROKER_PRICE_TYPE_49) {
        if (isSupportMarketPrice(order->m_strMarket, order->m_strCode, EPriceType(12))) {
            // Where market prices are supported the price is cleared; elsewhere a buy takes the
            // upper limit price and a sale the lower one.
            order->m_dPrice = 0;
        } else if (const auto instrument = findInstrument(order->m_strMarket, order->m_strCode)) {
            order->m_dPrice = DataHelper::isBuy(order->m_eOperationType) ? instrument->m_dUpStopPrice
                                                                         : instrument->m_dDownStopPrice;
        } else {
            // The order is still returned, with its price unchanged, so this text is the caller's
            // only sign that no limit price was found.
            order->m_strErrorMsg = "can not get instrument";
        }
    }
    // Has to follow the price step, which tests the broker price type that is overwritten here.
    if (order->m_eOperationType == OPT_FUND_SUBSCRIBE || order->m_eOperationType == OPT_FUND_REDEMPTION) {
        order->m_eBrokerPriceType = BROKER_PRICE_TYPE_79;
    }
    return order;
}

}  // namespace kdservice
