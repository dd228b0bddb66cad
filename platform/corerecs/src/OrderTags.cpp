/*
 * Builds the record definitions of the order and task tags.
 */
#include "corerecs/OrderTags.h"

namespace kdservice {

KD_DEFINE_RECORD(COrderTag, KD_FIELDS_COrderTag)
KD_DEFINE_RECORD(CZuOrderTag, KD_FIELDS_CZuOrderTag)
KD_DEFINE_RECORD(CTaskTag, KD_FIELDS_CTaskTag)

}  // namespace kdservice
