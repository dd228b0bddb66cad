/*
 * Defines the order and deal records from their KD_FIELDS_ lists.
 */
#include "dealrecs/OrderDetail.h"

namespace kdservice {

KD_DEFINE_RECORD(COrderDetail, KD_FIELDS_COrderDetail)
KD_DEFINE_RECORD(CDealDetail, KD_FIELDS_CDealDetail)

}  // namespace kdservice
