#pragma once
#include "orderrecs/TaskCodes.h"

#include "recbag/Record.h"

#include <string>

namespace kdservice {

// One operation asked of a task, by a user or by the system (SYSTEM_USER).
#define KD_FIELDS_CTaskOpRecord(F, FX)                       \
    F(1, ETaskOperator, m_eOperator, ETaskOperator(0))       \
    F(2, int, m_nOpTime, 0) /* seconds since the epoch */    \
    F(3, std::string, m_strUser, KD_DEFAULT)                 \
    F(4, std::string, m_strMsg, KD_DEFAULT)

class CTaskOpRecord : public IData {
    KD_RECORD(CTaskOpRecord, IData, 20101, 20101, KD_FIELDS_CTaskOpRecord)
};

}  // namespace kdservice
