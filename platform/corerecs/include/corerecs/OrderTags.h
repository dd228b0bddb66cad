#pragma once
#include "corerecs/OperationType.h"
#include "corerecs/TradeCodes.h"

#include "recbag/Record.h"

#include <climits>
#include <cstdint>
#include <string>

namespace kdservice {

// The broker-side identifiers of an order, filled from the broker's reply and pushes.
#define KD_FIELDS_COrderTag(F, FX)                                              \
    F(1, int, m_nRespValue1, 0)                                                 \
    F(2, int, m_nRespValue2, 0)                                                 \
    F(3, std::string, m_strOrderRef, KD_DEFAULT)                                \
    F(4, int, m_nRefNumber, INT_MAX) /* futures reference number; unset */      \
    F(5, std::string, m_strOrderSysID, KD_DEFAULT)

class COrderTag : public IData {
    KD_RECORD(COrderTag, IData, 20010, 20010, KD_FIELDS_COrderTag)
};

// The tag that travels with a task and with each of its orders: who placed it, for which task,
// and the order's own number.
#define KD_FIELDS_CZuOrderTag(F, FX)                                                          \
    F(1, int, m_nTagMode, 0)                                                                  \
    F(2, int, m_nOrderType, ORDER_TYPE_ORDINARY) /* EOrderType; 1 marks an algorithmic task */ \
    F(3, int, m_nTagKind, 0)                                                                  \
    F(4, std::string, m_strSessionTag, KD_DEFAULT)                                            \
    F(5, int, m_nRequestId, INT_MAX)                                                          \
    F(6, std::string, m_strOrderNumber, KD_DEFAULT) /* decimal text of the order's number */  \
    F(7, EOperationType, m_eOperationType, OPT_INVALID)                                       \
    F(8, std::string, m_strRemark, KD_DEFAULT)                                                \
    F(9, int, m_eTradePlatform, 0)                                                            \
    F(10, std::string, m_strLocalInfo, KD_DEFAULT)                                            \
    F(11, bool, m_bUndealtDispatched, false)                                                  \
    F(12, std::string, m_strOrderExtra, KD_DEFAULT)                                           \
    F(13, int, m_nGroupId, INT_MAX)                                                           \
    F(14, int, m_nTaskId, INT_MAX)                                                            \
    F(15, int, m_nCommandId, INT_MAX)                                                         \
    F(16, std::string, m_strTradingDay, KD_DEFAULT)

class CZuOrderTag : public IData {
    KD_RECORD(CZuOrderTag, IData, 20011, 20011, KD_FIELDS_CZuOrderTag)
};

// The task identifiers that the host's order and deal pushes carry.
#define KD_FIELDS_CTaskTag(F, FX)                                  \
    F(1, int64_t, m_nOrderNumber, 0) /* the order's number */      \
    F(2, int, m_nTaskId, INT_MAX)                                  \
    F(3, int, m_nGroupId, INT_MAX)

class CTaskTag : public IData {
    KD_RECORD(CTaskTag, IData, 20012, 20012, KD_FIELDS_CTaskTag)
};

}  // namespace kdservice
