/*
 * Defines the task operation record from its header's field list.
 */
#include "orderrecs/TaskOpRecord.h"

namespace kdservice {

KD_DEFINE_RECORD(CTaskOpRecord, KD_FIELDS_CTaskOpRecord)

}  // namespace kdservice
