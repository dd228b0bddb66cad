#pragma once
// Codes of credit (margin) records, as their records carry them in plain ints: character codes,
// ' ' (32) where the broker gave none.

namespace se {

// The kind of a credit compact (CStkCompacts::m_eCompactType).
enum EZUCompactType : int {
    ZU_COMPACT_TYPE_NONE = 32,
    ZU_COMPACT_TYPE_FINANCING = 48,  // bought on margin
    ZU_COMPACT_TYPE_LENDING = 49,    // securities sold short
};

// The state of a credit compact (CStkCompacts::m_eCompactStatus).
enum EZUCompactStatus : int {
    ZU_COMPACT_STATUS_NONE = 32,
    ZU_COMPACT_STATUS_48 = 48,
    ZU_COMPACT_STATUS_49 = 49,
    ZU_COMPACT_STATUS_50 = 50,
    ZU_COMPACT_STATUS_51 = 51,
    ZU_COMPACT_STATUS_52 = 52,
    ZU_COMPACT_STATUS_53 = 53,
    ZU_COMPACT_STATUS_54 = 54,
};

// Whether a security is open for lending, financing or as collateral (CStkSubjects).
enum EZUSubjectsStatus : int {
    ZU_SUBJECTS_STATUS_48 = 48,
    ZU_SUBJECTS_STATUS_49 = 49,
    ZU_SUBJECTS_STATUS_50 = 50,
};

// Which source a short-sellable amount was queried from (CCreditSloEnableAmount::m_eQuerySloType).
enum EZUSloTypeQueryMode : int {
    ZU_SLO_TYPE_QUERY_48 = 48,
    ZU_SLO_TYPE_QUERY_49 = 49,
};

}  // namespace se
