/*
 * Builds the record definition of the range from its field list.
 */
#include "corerecs/ValueRange.h"

namespace kdservice {

KD_DEFINE_RECORD(CValueRange, KD_FIELDS_CValueRange)

}  // namespace kdservice
