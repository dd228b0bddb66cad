/*
 * Generates the descriptions of the trading enumerations from the item lists in the headers.
 * Registration fetches each one through enumDes and passes it to the type manager, which then
 * finds item names by enumeration name and number.
 */
#include "corerecs/OperationType.h"
#include "corerecs/TradeCodes.h"

namespace kdservice {

// The enumerations are registered one by one in regist_StructsBase, so a new line here needs an
// entry there too.
KD_DEFINE_ENUM(EOperationType, KD_ITEMS_EOperationType)
KD_DEFINE_ENUM(EPriceType, KD_ITEMS_EPriceType)
KD_DEFINE_ENUM(EBrokerPriceType, KD_ITEMS_EBrokerPriceType)
KD_DEFINE_ENUM(EEntrustBS, KD_ITEMS_EEntrustBS)
KD_DEFINE_ENUM(EOffset_Flag_Type, KD_ITEMS_EOffset_Flag_Type)
KD_DEFINE_ENUM(EHedge_Flag_Type, KD_ITEMS_EHedge_Flag_Type)
KD_DEFINE_ENUM(EEntrustSubmitStatus, KD_ITEMS_EEntrustSubmitStatus)
KD_DEFINE_ENUM(EEntrustStatus, KD_ITEMS_EEntrustStatus)
KD_DEFINE_ENUM(EEntrustTypes, KD_ITEMS_EEntrustTypes)
KD_DEFINE_ENUM(ECoveredFlag, KD_ITEMS_ECoveredFlag)
KD_DEFINE_ENUM(EZUCompactBrushSource, KD_ITEMS_EZUCompactBrushSource)
KD_DEFINE_ENUM(EFutureTradeType, KD_ITEMS_EFutureTradeType)
KD_DEFINE_ENUM(ESideFlag, KD_ITEMS_ESideFlag)
KD_DEFINE_ENUM(EOrderType, KD_ITEMS_EOrderType)
KD_DEFINE_ENUM(EZuExtraOrderParamType, KD_ITEMS_EZuExtraOrderParamType)
KD_DEFINE_ENUM(EZuTraderType, KD_ITEMS_EZuTraderType)
KD_DEFINE_ENUM(EZuUserType, KD_ITEMS_EZuUserType)
KD_DEFINE_ENUM(EBondTradeType, KD_ITEMS_EBondTradeType)
KD_DEFINE_ENUM(EExchangeStatus, KD_ITEMS_EExchangeStatus)

}  // namespace kdservice
