/*
 * Walks a fixed list of record descriptors and hands each one to the process's TypeManager. A new
 * record type of this library takes part only once its descriptor is added to that list.
 */
#include "dealrecs/Registration.h"

#include "dealrecs/AccountFunds.h"
#include "dealrecs/GatewayRequests.h"
#include "dealrecs/OrderDetail.h"
#include "dealrecs/Positions.h"
#include "dealrecs/QueryReplies.h"

#include "recbag/TypeManager.h"

namespace kdservice {

bool regist_DealRecs() {
    TypeManager* types = TypeManager::instance();
    // The list holds pointers, so no descriptor is copied into it. Taking the addresses requires
    // structDes() to return a reference to a lasting object.
    for (const StructDes* des : {
             &COrderReference::structDes(), &COrderDirection::structDes(), &COrderParamV2::structDes(),
             &CCancelParam::structDes(), &CFutureQueryOpVolumeResp::structDes(), &CAccountDetail::structDes(),
             &CAccountDetailV2::structDes(), &CCreditAccountDetailV2::structDes(), &CPosition::structDes(),
             &CCreditSloCodeV2::structDes(), &COrderDetail::structDes(), &CDealDetail::structDes(),
             &StockQueryBusinessResp::structDes(), &StockQueryOrderResp::structDes(),
             &StockQueryPositionResp::structDes(), &StockSMTQueryPositionResp::structDes(),
             &HGTQueryBusinessResp::structDes(), &HGTQueryOrderResp::structDes(), &HGTQueryPositionResp::structDes(),
             &SgtQueryBusinessResp::structDes(), &SgtQueryOrderResp::structDes(), &SgtQueryPositionResp::structDes(),
             &StockOptionQueryBusinessResp::structDes(), &StockOptionQueryOrderResp::structDes(),
             &StockOptionQueryPositionResp::structDes(), &SwapQueryBusinessResp::structDes(),
             &SwapQueryOrderResp::structDes(), &SwapQueryPositionResp::structDes()}) {
        // No flag remembers an earlier run, so a repeated call registers every type again and
        // relies on registerStruct to accept that.
        types->registerStruct(*des);
    }
    return true;
}

}  // namespace kdservice
