/*
 * Expands the item and field lists of SampleRecords.h into the definitions behind the sample
 * enumeration and records.
 */
#include "SampleRecords.h"

namespace kdservice {

KD_DEFINE_ENUM(ESampleKind, KD_ITEMS_ESampleKind)
KD_DEFINE_RECORD(CSampleLeaf, KD_FIELDS_CSampleLeaf)
KD_DEFINE_RECORD(CSampleDerived, KD_FIELDS_CSampleDerived)
KD_DEFINE_RECORD(CSampleAll, KD_FIELDS_CSampleAll)
KD_DEFINE_RECORD(CSampleClash, KD_FIELDS_CSampleClash)

}  // namespace kdservice
