/*
 * Hands the descriptions of the enumerations and records to the single TypeManager, which can then
 * create a record from its type id and name an enumeration item from its number. The base function
 * covers enumerations, accounts, market data and institution records; the common one runs it first
 * and adds tags, order states, deals, rejections and order replies. Records have to be registered
 * before they are created by type id.
 */
#include "corerecs/Registration.h"

#include "corerecs/AccountInfo.h"
#include "corerecs/ExchangeStatus.h"
#include "corerecs/InstitutionRecords.h"
#include "corerecs/InstrumentDetail.h"
#include "corerecs/OperationType.h"
#include "corerecs/OrderResp.h"
#include "corerecs/OrderTags.h"
#include "corerecs/PriceData.h"
#include "corerecs/QueryDataReq.h"
#include "corerecs/TradeCodes.h"
#include "corerecs/TradePushes.h"
#include "corerecs/UserInfo.h"
#include "corerecs/ValueRange.h"

#include "recbag/TypeManager.h"

namespace kdservice {

bool regist_StructsBase() {
    TypeManager* types = TypeManager::instance();
    // The value built for each enumeration only selects the right enumDes by its type; its number
    // plays no part.
    for (const EnumDes* des :
         {&enumDes(EOperationType()), &enumDes(EPriceType()), &enumDes(EBrokerPriceType()), &enumDes(EEntrustBS()),
          &enumDes(EOffset_Flag_Type()), &enumDes(EHedge_Flag_Type()), &enumDes(EEntrustSubmitStatus()),
          &enumDes(EEntrustStatus()), &enumDes(EEntrustTypes()), &enumDes(ECoveredFlag()),
          &enumDes(EZUCompactBrushSource()), &enumDes(EFutureTradeType()), &enumDes(ESideFlag()),
          &enumDes(EOrderType()), &enumDes(EZuExtraOrderParamType()), &enumDes(EZuTraderType()),
          &enumDes(EZuUserType()), &enumDes(EBondTradeType()), &enumDes(EExchangeStatus())}) {
        types->registerEnum(*des);
    }
    // A new record class needs an entry in one of the two struct lists besides its
    // KD_DEFINE_RECORD line.
    for (const StructDes* des :
         {&CAccountInfo::structDes(), &CAccountInfoV2::structDes(), &CQueryDataReq::structDes(),
          &CPriceData::structDes(), &CInstrumentDetail::structDes(), &CExchangeStatus::structDes(),
          &CUserInfo::structDes(), &CValueRange::structDes(), &CProduct::structDes(), &CCategoryInfo::structDes(),
          &CAccountGroup::structDes(), &CProductGroup::structDes(), &CVexaAccountInfo::structDes(),
          &CVexaInstrumentFeeBasicInfo::structDes(), &CVexaRcApprovalInfo::structDes(),
          &CVexaManagerInfo::structDes(), &CVexaRcTemplate::structDes(), &CVexaAuthTemplate::structDes()}) {
        types->registerStruct(*des);
    }
    return true;
}

bool regist_StructsCommon() {
    // Calling this function alone is enough: the order states registered below use enumerations
    // such as EEntrustStatus, which the base function registers.
    regist_StructsBase();
    TypeManager* types = TypeManager::instance();
    for (const StructDes* des :
         {&COrderTag::structDes(), &CZuOrderTag::structDes(), &CTaskTag::structDes(), &COrderDetailV2::structDes(),
          &CFtOrderDetail::structDes(), &CDealDetailV2::structDes(), &COrderError::structDes(),
          &CCancelError::structDes(), &OrderResp::structDes(), &StockOrderResp::structDes(),
          &StockSMTOrderResp::structDes(), &HGTOrderReq::structDes(), &SgtOrderReq::structDes(),
          &StockOptionOrderResp::structDes(), &StockSMTCashRepayResp::structDes()}) {
        types->registerStruct(*des);
    }
    return true;
}

}  // namespace kdservice
