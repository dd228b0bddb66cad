/*
 * Declares two flat records, one for an order and one for a deal, each from a field list handed to
 * KD_RECORD. Both carry m_strAccountID, m_strOrderSysID, m_strOrderRef and m_nTaskId, so a deal
 * can be matched to its order.
 */
#pragma once
// An order's state and a deal as the audit log writes them.
#include "corerecs/TradeCodes.h"

#include "recbag/Record.h"

#include <cfloat>
#include <string>

namespace kdservice {

// Prices start at DBL_MAX, but the volumes and m_dCancelAmount start at 0, so a fresh record reads
// as nothing traded at a price that is not set. Test m_dTradedPrice before multiplying: 100 *
// DBL_MAX is infinity.
#define KD_FIELDS_COrderDetail(F, FX)                                  \
    F(1, std::string, m_strAccountID, KD_DEFAULT)                      \
    F(2, std::string, m_strOrderSysID, KD_DEFAULT)                     \
    F(3, std::string, m_strExchangeID, KD_DEFAULT)                     \
    F(4, std::string, m_strInstrumentID, KD_DEFAULT)                   \
    F(5, int, m_nVolumeTotalOriginal, 0)                               \
    F(6, double, m_dLimitPrice, DBL_MAX)                               \
    F(7, int, m_nVolumeTraded, 0)                                      \
    F(8, double, m_dTradedPrice, DBL_MAX)                              \
    F(9, double, m_dCancelAmount, 0.0)                                 \
    F(10, EEntrustStatus, m_eOrderStatus, ENTRUST_STATUS_0)            \
    F(11, std::string, m_strOrderRef, KD_DEFAULT)                      \
    F(12, int, m_nTaskId, 0)                                           \
    F(13, std::string, m_strCancelInfo, KD_DEFAULT)

class COrderDetail : public IData {
    KD_RECORD(COrderDetail, IData, 20230, 20230, KD_FIELDS_COrderDetail)
};

// The ids do not line up with those of COrderDetail: field 3 is m_strTradeID here and
// m_strExchangeID there, and m_strOrderRef is 8 here and 11 there.
#define KD_FIELDS_CDealDetail(F, FX)                                   \
    F(1, std::string, m_strAccountID, KD_DEFAULT)                      \
    F(2, std::string, m_strOrderSysID, KD_DEFAULT)                     \
    F(3, std::string, m_strTradeID, KD_DEFAULT)                        \
    F(4, std::string, m_strExchangeID, KD_DEFAULT)                     \
    F(5, std::string, m_strInstrumentID, KD_DEFAULT)                   \
    F(6, int, m_nVolume, 0)                                            \
    F(7, double, m_dPrice, DBL_MAX)                                    \
    F(8, std::string, m_strOrderRef, KD_DEFAULT)                       \
    F(9, int, m_nTaskId, 0)

class CDealDetail : public IData {
    KD_RECORD(CDealDetail, IData, 20231, 20231, KD_FIELDS_CDealDetail)
};

}  // namespace kdservice
