#pragma once
// Enumerations of the trading codes that records carry, with the values the system compares.
// Items whose meaning the system does not fix are named by their value.
#include "recbag/Enum.h"

namespace kdservice {

// How the price of an order is found. Any other int value is a price type too.
#define KD_ITEMS_EPriceType(I) \
    I(PRTP_INVALID, -1)        \
    I(PRTP_FIX, 11) /* the order's own price, no quote needed */ \
    I(PRTP_AUTO, 15) /* priced from the quote with the task's automatic-price parameter */
KD_ENUM(EPriceType, KD_ITEMS_EPriceType)

// How the broker is to price an order.
#define KD_ITEMS_EBrokerPriceType(I)                                                            \
    I(BROKER_PRICE_TYPE_49, 49) I(BROKER_PRICE_TYPE_50, 50) I(BROKER_PRICE_TYPE_51, 51)         \
    I(BROKER_PRICE_TYPE_52, 52) I(BROKER_PRICE_TYPE_53, 53) I(BROKER_PRICE_TYPE_54, 54)         \
    I(BROKER_PRICE_TYPE_55, 55) I(BROKER_PRICE_TYPE_56, 56) I(BROKER_PRICE_TYPE_57, 57)         \
    I(BROKER_PRICE_TYPE_58, 58) I(BROKER_PRICE_TYPE_59, 59) I(BROKER_PRICE_TYPE_60, 60)         \
    I(BROKER_PRICE_TYPE_68, 68) I(BROKER_PRICE_TYPE_69, 69) I(BROKER_PRICE_TYPE_70, 70)         \
    I(BROKER_PRICE_TYPE_71, 71) I(BROKER_PRICE_TYPE_72, 72) I(BROKER_PRICE_TYPE_73, 73)         \
    I(BROKER_PRICE_TYPE_81, 81) I(BROKER_PRICE_TYPE_75, 75) I(BROKER_PRICE_TYPE_76, 76)         \
    I(BROKER_PRICE_TYPE_77, 77) I(BROKER_PRICE_TYPE_78, 78) I(BROKER_PRICE_TYPE_79, 79)         \
    I(BROKER_PRICE_TYPE_80, 80) I(BROKER_PRICE_TYPE_83, 83) I(BROKER_PRICE_TYPE_84, 84)         \
    I(BROKER_PRICE_TYPE_85, 85) I(BROKER_PRICE_TYPE_86, 86) I(BROKER_PRICE_TYPE_87, 87)         \
    I(BROKER_PRICE_TYPE_88, 88) I(BROKER_PRICE_TYPE_89, 89) I(BROKER_PRICE_TYPE_101, 101)       \
    I(BROKER_PRICE_TYPE_90, 90) I(BROKER_PRICE_TYPE_91, 91) I(BROKER_PRICE_TYPE_92, 92)         \
    I(BROKER_PRICE_TYPE_93, 93) I(BROKER_PRICE_TYPE_94, 94) I(BROKER_PRICE_TYPE_106, 106)       \
    I(BROKER_PRICE_TYPE_107, 107) I(BROKER_PRICE_TYPE_108, 108) I(BROKER_PRICE_TYPE_109, 109)   \
    I(BROKER_PRICE_TYPE_110, 110) I(BROKER_PRICE_TYPE_111, 111) I(BROKER_PRICE_TYPE_112, 112)   \
    I(BROKER_PRICE_TYPE_113, 113) I(BROKER_PRICE_TYPE_114, 114) I(BROKER_PRICE_TYPE_119, 119)   \
    I(BROKER_PRICE_TYPE_120, 120) I(BROKER_PRICE_TYPE_121, 121) I(BROKER_PRICE_TYPE_122, 122)
KD_ENUM(EBrokerPriceType, KD_ITEMS_EBrokerPriceType)

// Buy or sell: the character codes '0' and '1'.
#define KD_ITEMS_EEntrustBS(I) \
    I(ENTRUST_BUY, 48) I(ENTRUST_SELL, 49) I(ENTRUST_BS_81, 81) I(ENTRUST_BS_66, 66)
KD_ENUM(EEntrustBS, KD_ITEMS_EEntrustBS)

// The open/close flag of an order.
#define KD_ITEMS_EOffset_Flag_Type(I)                                                                 \
    I(OFFSET_FLAG_INVALID, -1) I(OFFSET_FLAG_48, 48) I(OFFSET_FLAG_49, 49) I(OFFSET_FLAG_50, 50)      \
    I(OFFSET_FLAG_51, 51) I(OFFSET_FLAG_52, 52) I(OFFSET_FLAG_53, 53) I(OFFSET_FLAG_54, 54)           \
    I(OFFSET_FLAG_81, 81) I(OFFSET_FLAG_66, 66) I(OFFSET_FLAG_67, 67) I(OFFSET_FLAG_68, 68)           \
    I(OFFSET_FLAG_69, 69) I(OFFSET_FLAG_70, 70)
KD_ENUM(EOffset_Flag_Type, KD_ITEMS_EOffset_Flag_Type)

#define KD_ITEMS_EHedge_Flag_Type(I) I(HEDGE_FLAG_49, 49) I(HEDGE_FLAG_50, 50) I(HEDGE_FLAG_51, 51)
KD_ENUM(EHedge_Flag_Type, KD_ITEMS_EHedge_Flag_Type)

#define KD_ITEMS_EEntrustSubmitStatus(I)                                                                  \
    I(ENTRUST_SUBMIT_STATUS_48, 48) I(ENTRUST_SUBMIT_STATUS_49, 49) I(ENTRUST_SUBMIT_STATUS_50, 50)       \
    I(ENTRUST_SUBMIT_STATUS_51, 51) I(ENTRUST_SUBMIT_STATUS_52, 52) I(ENTRUST_SUBMIT_STATUS_53, 53)       \
    I(ENTRUST_SUBMIT_STATUS_54, 54)
KD_ENUM(EEntrustSubmitStatus, KD_ITEMS_EEntrustSubmitStatus)

// The state of an order as pushed by the host.
#define KD_ITEMS_EEntrustStatus(I)                                                           \
    I(ENTRUST_STATUS_0, 0) I(ENTRUST_STATUS_48, 48) I(ENTRUST_STATUS_49, 49)                 \
    I(ENTRUST_STATUS_50, 50) I(ENTRUST_STATUS_51, 51) I(ENTRUST_STATUS_52, 52)               \
    I(ENTRUST_STATUS_53, 53) I(ENTRUST_STATUS_54, 54) I(ENTRUST_STATUS_55, 55)               \
    I(ENTRUST_STATUS_SUCCEEDED, 56) /* completed */                                          \
    I(ENTRUST_STATUS_JUNK, 57) /* refused as a junk order */                                 \
    I(ENTRUST_STATUS_86, 86) I(ENTRUST_STATUS_87, 87) I(ENTRUST_STATUS_88, 88)               \
    I(ENTRUST_STATUS_255, 255)
KD_ENUM(EEntrustStatus, KD_ITEMS_EEntrustStatus)

// The business class of an order.
#define KD_ITEMS_EEntrustTypes(I)                                                                \
    I(ENTRUST_TYPE_48, 48) I(ENTRUST_TYPE_49, 49) I(ENTRUST_TYPE_50, 50) I(ENTRUST_TYPE_51, 51)  \
    I(ENTRUST_TYPE_52, 52) I(ENTRUST_TYPE_53, 53) I(ENTRUST_TYPE_54, 54) I(ENTRUST_TYPE_55, 55)  \
    I(ENTRUST_TYPE_56, 56) I(ENTRUST_TYPE_57, 57) I(ENTRUST_TYPE_58, 58) I(ENTRUST_TYPE_59, 59)  \
    I(ENTRUST_TYPE_60, 60) I(ENTRUST_TYPE_61, 61) I(ENTRUST_TYPE_62, 62) I(ENTRUST_TYPE_63, 63)  \
    I(ENTRUST_TYPE_65, 65) I(ENTRUST_TYPE_66, 66) I(ENTRUST_TYPE_67, 67) I(ENTRUST_TYPE_71, 71)  \
    I(ENTRUST_TYPE_72, 72)
KD_ENUM(EEntrustTypes, KD_ITEMS_EEntrustTypes)

// Covered or not: the character codes '0' and '1'.
#define KD_ITEMS_ECoveredFlag(I) I(COVERED_FLAG_NO, 48) I(COVERED_FLAG_YES, 49)
KD_ENUM(ECoveredFlag, KD_ITEMS_ECoveredFlag)

#define KD_ITEMS_EZUCompactBrushSource(I) \
    I(COMPACT_BRUSH_SOURCE_32, 32) I(COMPACT_BRUSH_SOURCE_48, 48) I(COMPACT_BRUSH_SOURCE_49, 49)
KD_ENUM(EZUCompactBrushSource, KD_ITEMS_EZUCompactBrushSource)

#define KD_ITEMS_EFutureTradeType(I)                                                           \
    I(FUTURE_TRADE_TYPE_48, 48) I(FUTURE_TRADE_TYPE_49, 49) I(FUTURE_TRADE_TYPE_50, 50)        \
    I(FUTURE_TRADE_TYPE_51, 51) I(FUTURE_TRADE_TYPE_52, 52)
KD_ENUM(EFutureTradeType, KD_ITEMS_EFutureTradeType)

// The character codes '0', '1' and '2'.
#define KD_ITEMS_ESideFlag(I) I(SIDE_FLAG_48, 48) I(SIDE_FLAG_49, 49) I(SIDE_FLAG_50, 50)
KD_ENUM(ESideFlag, KD_ITEMS_ESideFlag)

// The kind of order a tag belongs to. 1, 2 and 3 are the sliced kinds: algorithmic slices, random-volume
// slices and time-weighted (TWAP) slices.
#define KD_ITEMS_EOrderType(I)                                                                 \
    I(ORDER_TYPE_ORDINARY, 0) I(ORDER_TYPE_ALGORITHM, 1) I(ORDER_TYPE_RANDOM, 2) I(ORDER_TYPE_TWAP, 3)  \
    I(ORDER_TYPE_4, 4) I(ORDER_TYPE_8, 8)                                                      \
    I(ORDER_TYPE_13, 13) I(ORDER_TYPE_17, 17) I(ORDER_TYPE_18, 18) I(ORDER_TYPE_26, 26)        \
    I(ORDER_TYPE_109, 109)
KD_ENUM(EOrderType, KD_ITEMS_EOrderType)

// Typed extra parameters of an order parameter; each is a bit of CCodeOrderParam::m_nExtraParamType
// and is stored in its m_extraParams under its decimal value.
#define KD_ITEMS_EZuExtraOrderParamType(I)                                                              \
    I(EXTRA_PARAM_OPTION_COMB_EXERCISE, 32)       /* a COptionCombExerciseParam */                      \
    I(EXTRA_PARAM_OPTION_COMB_STRATEGY, 64)       /* a COptionCombStrategyParam */                      \
    I(EXTRA_PARAM_NO_OPERATION, 4096)             /* the parameter yields no operation */               \
    I(EXTRA_PARAM_PRIORITY_OPEN, 8192)            /* open before close */                               \
    I(EXTRA_PARAM_TRANSACTION_IN_CASH, 65536)     /* a CTransactionInCashExtraParam */                  \
    I(EXTRA_PARAM_HK_BROKER_PRICE_TYPE, 8388608)  /* a Hong Kong broker price type (int) */             \
    I(EXTRA_PARAM_FUTURE_MARKET_PRICE, 67108864)  /* which futures market-price variant (int 1 or 2) */ \
    I(EXTRA_PARAM_CARRIED_TEXT, 268435456)        /* a text carried into the order */
KD_ENUM(EZuExtraOrderParamType, KD_ITEMS_EZuExtraOrderParamType)

#define KD_ITEMS_EZuTraderType(I) I(ZU_TRADER_TYPE_1, 1)
KD_ENUM(EZuTraderType, KD_ITEMS_EZuTraderType)

// User kinds, in the groups the classification tells apart: managers (11 to 80), traders
// (90 to 200), risk control (300 to 500) and operations (600 and above).
#define KD_ITEMS_EZuUserType(I)                                                                        \
    I(ZU_USER_TYPE_11, 11) I(ZU_USER_TYPE_20, 20) I(ZU_USER_TYPE_30, 30) I(ZU_USER_TYPE_80, 80)        \
    I(ZU_USER_TYPE_90, 90) I(ZU_USER_TYPE_91, 91) I(ZU_USER_TYPE_92, 92) I(ZU_USER_TYPE_100, 100)      \
    I(ZU_USER_TYPE_101, 101) I(ZU_USER_TYPE_102, 102) I(ZU_USER_TYPE_200, 200)                         \
    I(ZU_USER_TYPE_300, 300) I(ZU_USER_TYPE_400, 400) I(ZU_USER_TYPE_500, 500)                         \
    I(ZU_USER_TYPE_600, 600) I(ZU_USER_TYPE_700, 700) I(ZU_USER_TYPE_800, 800)                         \
    I(ZU_USER_TYPE_900, 900) I(ZU_USER_TYPE_1000, 1000)
KD_ENUM(EZuUserType, KD_ITEMS_EZuUserType)

// Bond trade categories of operations.
#define KD_ITEMS_EBondTradeType(I)                                                                   \
    I(BOND_TRADE_NONE, 0) I(BOND_TRADE_ORDINARY, 1) I(BOND_TRADE_CASH_BOND, 2) I(BOND_TRADE_3, 3)    \
    I(BOND_TRADE_4, 4) I(BOND_TRADE_5, 5)
KD_ENUM(EBondTradeType, KD_ITEMS_EBondTradeType)

// The trading status of an exchange record: character codes.
#define KD_ITEMS_EExchangeStatus(I)                                                                \
    I(EXCHANGE_STATUS_1, 49) I(EXCHANGE_STATUS_2, 50) I(EXCHANGE_STATUS_3, 51)                     \
    I(EXCHANGE_STATUS_4, 52) I(EXCHANGE_STATUS_5, 53) I(EXCHANGE_STATUS_UNKNOWN, 63)
KD_ENUM(EExchangeStatus, KD_ITEMS_EExchangeStatus)

}  // namespace kdservice
