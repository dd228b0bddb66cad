/*
 * Builds the record definition of the data query from its field list.
 */
#include "corerecs/QueryDataReq.h"

namespace kdservice {

KD_DEFINE_RECORD(CQueryDataReq, KD_FIELDS_CQueryDataReq)

}  // namespace kdservice
