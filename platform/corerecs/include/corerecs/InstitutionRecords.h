/*
 * Stamps out record classes that differ just in name and type id, sharing one field list that
 * holds the owning institution.
 */
#pragma once
#include "corerecs/CoreConstants.h"

#include "recbag/Record.h"

namespace kdservice {

// Records that belong to an institution; the record model only needs their owner.
#define KD_FIELDS_INSTITUTION_RECORD(F, FX) F(1, int, m_nInstitutionId, INVALID_INSTITUTION)

// The macro supplies the closing semicolon itself, so uses carry none.
#define KD_INSTITUTION_RECORD(Class, typeId)                                    \
    class Class : public IData {                                                \
        KD_RECORD(Class, IData, typeId, typeId, KD_FIELDS_INSTITUTION_RECORD)   \
    };

// CProduct passes 564 as both id arguments of KD_RECORD; its m_nInstitutionId starts at -1, so an
// unset owner differs from id 0.
KD_INSTITUTION_RECORD(CProduct, 564)
KD_INSTITUTION_RECORD(CCategoryInfo, 614)
KD_INSTITUTION_RECORD(CAccountGroup, 625)
KD_INSTITUTION_RECORD(CProductGroup, 651)
KD_INSTITUTION_RECORD(CVexaAccountInfo, 12203)
KD_INSTITUTION_RECORD(CVexaInstrumentFeeBasicInfo, 12236)
KD_INSTITUTION_RECORD(CVexaRcApprovalInfo, 12244)
KD_INSTITUTION_RECORD(CVexaManagerInfo, 12247)
KD_INSTITUTION_RECORD(CVexaRcTemplate, 12253)
KD_INSTITUTION_RECORD(CVexaAuthTemplate, 12321)

#undef KD_INSTITUTION_RECORD

}  // namespace kdservice
