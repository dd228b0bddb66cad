/*
 * Defines the three futures reply records from their KD_FIELDS lists; regist_FtCommon later
 * registers their descriptions.
 */
#include "termrecs/AbroadFutureReplies.h"

namespace kdservice {

KD_DEFINE_RECORD(AbroadFutureQueryBusinessResp, KD_FIELDS_AbroadFutureQueryBusinessResp)
KD_DEFINE_RECORD(AbroadFutureQueryOrderResp, KD_FIELDS_AbroadFutureQueryOrderResp)
KD_DEFINE_RECORD(AbroadFutureQueryPositionResp, KD_FIELDS_AbroadFutureQueryPositionResp)

}  // namespace kdservice
