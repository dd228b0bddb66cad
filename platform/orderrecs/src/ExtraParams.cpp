/*
 * Defines the extra-parameter records. The first three share one field list, so a change to
 * KD_FIELDS_CARRIED_EXTRA_PARAM alters all of them.
 */
#include "orderrecs/ExtraParams.h"

namespace kdservice {

KD_DEFINE_RECORD(COptionCombExerciseParam, KD_FIELDS_CARRIED_EXTRA_PARAM)
KD_DEFINE_RECORD(COptionCombStrategyParam, KD_FIELDS_CARRIED_EXTRA_PARAM)
KD_DEFINE_RECORD(CTransactionInCashExtraParam, KD_FIELDS_CARRIED_EXTRA_PARAM)
KD_DEFINE_RECORD(CRepurchaseAgreementParam, KD_FIELDS_CRepurchaseAgreementParam)
KD_DEFINE_RECORD(CAutoPriceParam, KD_FIELDS_CAutoPriceParam)

}  // namespace kdservice
