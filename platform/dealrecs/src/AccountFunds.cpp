/*
 * Instantiates three account fund record types, each from its own KD_FIELDS_ list.
 */
#include "dealrecs/AccountFunds.h"

namespace kdservice {

KD_DEFINE_RECORD(CAccountDetail, KD_FIELDS_CAccountDetail)
KD_DEFINE_RECORD(CAccountDetailV2, KD_FIELDS_CAccountDetailV2)
KD_DEFINE_RECORD(CCreditAccountDetailV2, KD_FIELDS_CCreditAccountDetailV2)

}  // namespace kdservice
