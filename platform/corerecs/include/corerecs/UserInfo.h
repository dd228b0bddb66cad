#pragma once
#include "corerecs/CoreConstants.h"

#include "recbag/Record.h"

namespace kdservice {

// A user of the terminal, as far as the classification of users reads it.
#define KD_FIELDS_CUserInfo(F, FX)                                  \
    F(1, int, m_nSuperiorInstitution, INVALID_INSTITUTION)          \
    F(2, int, m_nDepartment, ROOT_DEPARTMENT)

class CUserInfo : public IData {
    KD_RECORD(CUserInfo, IData, 20030, 20030, KD_FIELDS_CUserInfo)
};

}  // namespace kdservice
