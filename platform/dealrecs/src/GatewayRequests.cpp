/*
 * Defines the order and cancel request records, plus one query parameter record, each from its
 * KD_FIELDS_ list.
 */
#include "dealrecs/GatewayRequests.h"

namespace kdservice {

KD_DEFINE_RECORD(COrderReference, KD_FIELDS_COrderReference)
KD_DEFINE_RECORD(COrderDirection, KD_FIELDS_COrderDirection)
KD_DEFINE_RECORD(COrderParamV2, KD_FIELDS_COrderParamV2)
KD_DEFINE_RECORD(CCancelParam, KD_FIELDS_CCancelParam)
KD_DEFINE_RECORD(CFutureQueryOpVolumeResp, KD_FIELDS_CFutureQueryOpVolumeResp)

}  // namespace kdservice
