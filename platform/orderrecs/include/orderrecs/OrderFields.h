/*
 * Supplies a shared block of record fields as a macro list and defines no type itself. A record's
 * own field list invokes it first and hands on its F and FX, as KD_FIELDS_CCodeOrderParam does
 * before adding rows 101 to 128. Each row then becomes part of that record through KD_RECORD, so
 * an edit here reaches every record that includes the list.
 */
#pragma once
// The fields that an order takes over from the order parameter it is built from: declared once
// here and part of both records (ids 1 to 99; the records' own fields start at 101).
#include "corerecs/AccountInfo.h"
#include "corerecs/OperationType.h"
#include "corerecs/TradeCodes.h"

#include "bson/BSONObj.h"

#include <cfloat>
#include <cstdint>
#include <string>

// Each row gives id, type, member name and default. A new row needs an id not yet used below 100,
// the next being 29, and every row but the last must end in a backslash. Notes inside the list
// have to be block comments, because a line comment would swallow the rows joined after it. A type
// with a bare comma, such as a map, would be split into two macro arguments. Price and repay
// amount start at DBL_MAX rather than 0, which keeps zero distinct from a value that was not set.
#define KD_FIELDS_ORDER_FROM_PARAM(F, FX)                                                             \
    F(1, boost::shared_ptr<kdservice::CAccountInfo>, m_accountInfo, KD_DEFAULT)                        \
    F(2, std::string, m_strMarket, KD_DEFAULT)                                                         \
    F(3, std::string, m_strCode, KD_DEFAULT)                                                           \
    F(4, std::string, m_strAuxCode, KD_DEFAULT)                                                        \
    F(5, std::string, m_strAuxName, KD_DEFAULT)                                                        \
    F(6, kdservice::EOperationType, m_eOperationType, kdservice::OPT_INVALID)                          \
    F(7, int, m_nAuxFlag, 0)                                                                           \
    F(8, double, m_dPrice, DBL_MAX)                                                                    \
    F(9, kdservice::EEntrustTypes, m_eEntrustType, kdservice::ENTRUST_TYPE_48)                         \
    F(10, int, m_nRepayType, 0)                                                                        \
    F(11, double, m_dRepayAmount, DBL_MAX) /* amount of a direct cash repayment */                     \
    F(12, std::string, m_strRemark, KD_DEFAULT)                                                        \
    F(13, std::string, m_strAuxText1, KD_DEFAULT)                                                      \
    F(14, std::string, m_strDeclareText1, KD_DEFAULT)                                                  \
    F(15, std::string, m_strDeclareText2, KD_DEFAULT)                                                  \
    F(16, int, m_nDeclareValue, 0)                                                                     \
    F(17, int, m_nAuxValue1, 0)                                                                        \
    F(18, int, m_nAuxValue2, 0)                                                                        \
    F(19, int, m_nAuxValue3, 0)                                                                        \
    F(20, int, m_nAuxValue4, 0)                                                                        \
    F(21, int, m_nAuxValue5, 0)                                                                        \
    F(22, int, m_nAuxValue6, 0)                                                                        \
    F(23, int64_t, m_nAuxValue7, 0)                                                                    \
    F(24, std::string, m_strContractId, KD_DEFAULT)                                                    \
    F(25, std::string, m_strContractKey, KD_DEFAULT)                                                   \
    F(26, std::string, m_strRepayContract, KD_DEFAULT)                                                 \
    F(27, std::string, m_strReturnContract, KD_DEFAULT)                                                \
    F(28, bson::BSONObj, m_extraParams, KD_DEFAULT) /* typed extra parameters by decimal type key */
