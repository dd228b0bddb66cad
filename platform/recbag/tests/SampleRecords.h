/*
 * Each sample type is driven by a list macro that is expanded twice, by KD_RECORD or KD_ENUM in
 * this header and by the matching KD_DEFINE macro in SampleRecords.cpp, so a field is added in one
 * place. F gives id, type, member and default; FX adds a document name and a flag before the
 * default. Type ids must differ, as the registry refuses a second type under a taken id.
 */
#pragma once
// Records with every field kind, for the record-model tests.
#include "recbag/Enum.h"
#include "recbag/Record.h"

#include <cfloat>
#include <climits>
#include <cstdint>

namespace kdservice {

// Two items share the value 2, and a lookup by value must answer with the first one listed,
// SAMPLE_TWO, so the order of the items matters.
#define KD_ITEMS_ESampleKind(I) I(SAMPLE_ONE, 1) I(SAMPLE_TWO, 2) I(SAMPLE_ALIAS_OF_TWO, 2)
KD_ENUM(ESampleKind, KD_ITEMS_ESampleKind)

#define KD_FIELDS_CSampleLeaf(F, FX)   \
    F(1, int, m_nValue, 0)             \
    F(2, std::string, m_strName, KD_DEFAULT)

class CSampleLeaf : public IData {
    KD_RECORD(CSampleLeaf, IData, 90001, 90001, KD_FIELDS_CSampleLeaf)
    std::string getKey() const override { return "leaf" + m_strName; }
};

// Extends the leaf and is published in the leaf's family.
#define KD_FIELDS_CSampleDerived(F, FX) F(10, double, m_dExtra, 0.5)

class CSampleDerived : public CSampleLeaf {
    // The first number is the type's own id, the second that of its family. The added field has id
    // 10, clear of the inherited ids 1 and 2.
    KD_RECORD(CSampleDerived, CSampleLeaf, 90002, 90001, KD_FIELDS_CSampleDerived)
};

// The largest values as number defaults make a field that was never set easy to tell from one read
// as 0. std::vector<bool> is listed beside the other vectors because its packed elements cannot be
// bound to a bool reference.
#define KD_FIELDS_CSampleAll(F, FX)                                               \
    F(1, bool, m_bFlag, false)                                                    \
    F(2, int, m_nCount, INT_MAX)                                                  \
    F(3, int64_t, m_nVolume, INT64_MAX)                                           \
    F(4, double, m_dPrice, DBL_MAX)                                               \
    F(5, std::string, m_strText, KD_DEFAULT)                                      \
    F(6, ESampleKind, m_eKind, SAMPLE_ONE)                                        \
    F(7, boost::shared_ptr<CSampleLeaf>, m_leaf, KD_DEFAULT)                      \
    F(8, std::vector<bool>, m_vFlags, KD_DEFAULT)                                 \
    F(9, std::vector<int>, m_vCounts, KD_DEFAULT)                                 \
    F(10, std::vector<int64_t>, m_vVolumes, KD_DEFAULT)                           \
    F(11, std::vector<double>, m_vPrices, KD_DEFAULT)                             \
    F(12, std::vector<std::string>, m_vTexts, KD_DEFAULT)                         \
    F(13, std::vector<boost::shared_ptr<CSampleLeaf>>, m_vLeaves, KD_DEFAULT)     \
    F(14, std::vector<boost::shared_ptr<IData>>, m_vAny, KD_DEFAULT)              \
    F(15, TStringMap, m_mapInfo, KD_DEFAULT)                                      \
    FX(16, std::string, m_strPassword, "m_strPassword", FF_SECRET, KD_DEFAULT)    \
    FX(17, std::string, m_strAccountId, "m_strAccountID", FF_NONE, KD_DEFAULT)   \
    F(18, bson::BSONObj, m_extra, KD_DEFAULT)

class CSampleAll : public IData {
    KD_RECORD(CSampleAll, IData, 90003, 90003, KD_FIELDS_CSampleAll)
};

// Two fields under one id: its descriptor must be refused.
#define KD_FIELDS_CSampleClash(F, FX) F(1, int, m_nA, 0) F(1, int, m_nB, 0)

class CSampleClash : public IData {
    KD_RECORD(CSampleClash, IData, 90004, 90004, KD_FIELDS_CSampleClash)
};

}  // namespace kdservice
