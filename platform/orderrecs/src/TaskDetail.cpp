/*
 * Defines the parameter list and the task that extends it; group 4, task 5 gives "4", splitter,
 * "5".
 */
#include "orderrecs/TaskDetail.h"

#include "recbag/RecordKey.h"

namespace kdservice {

KD_DEFINE_RECORD(CCodeOrderParamList, KD_FIELDS_CCodeOrderParamList)
KD_DEFINE_RECORD(CTaskDetail, KD_FIELDS_CTaskDetail)

std::string CTaskDetail::getKey() const { return std::to_string(m_nGroupId) + KEY_SPLITTER + std::to_string(m_nTaskId); }

}  // namespace kdservice
