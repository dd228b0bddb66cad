/*
 * Defines the task enumerations from the header's item lists, so a new item is added there.
 */
#include "orderrecs/TaskCodes.h"

namespace kdservice {

KD_DEFINE_ENUM(ETaskStatus, KD_ITEMS_ETaskStatus)
KD_DEFINE_ENUM(ETaskOperator, KD_ITEMS_ETaskOperator)
KD_DEFINE_ENUM(ETaskOptType, KD_ITEMS_ETaskOptType)
KD_DEFINE_ENUM(ESCRIPT_RUN_TYPE, KD_ITEMS_ESCRIPT_RUN_TYPE)

}  // namespace kdservice
