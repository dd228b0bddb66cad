#pragma once
// The records that clients send to the gateway's order, cancel and query functions. Numbers a
// client leaves out stay at the unset markers: INT_MAX, INT64_MAX, DBL_MAX.
#include "recbag/Record.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <string>

namespace kdservice {

#define KD_FIELDS_COrderReference(F, FX) F(1, int64_t, m_nOrderRef, INT64_MAX)

class COrderReference : public IData {
    KD_RECORD(COrderReference, IData, 20201, 20201, KD_FIELDS_COrderReference)
};

#define KD_FIELDS_COrderDirection(F, FX)       \
    F(1, int, m_nDirection, INT_MAX)           \
    F(2, int, m_nHedgeFlag, INT_MAX)

class COrderDirection : public IData {
    KD_RECORD(COrderDirection, IData, 20202, 20202, KD_FIELDS_COrderDirection)
};

// An order; its account key text is the account's key, parts joined by KEY_SPLITTER.
#define KD_FIELDS_COrderParamV2(F, FX)                                                 \
    F(1, std::string, m_strAccountKey, KD_DEFAULT)                                     \
    F(2, int, m_nMarket, INT_MAX) /* the market's number */                            \
    F(3, std::string, m_strInstrumentID, KD_DEFAULT)                                   \
    F(4, int, m_nOffsetFlag, INT_MAX)                                                  \
    F(5, int, m_nOrderPriceType, INT_MAX)                                              \
    F(6, int64_t, m_nVolume, INT64_MAX)                                                \
    F(7, double, m_dPrice, DBL_MAX)                                                    \
    F(8, boost::shared_ptr<COrderReference>, m_orderRef, KD_DEFAULT)                   \
    F(9, boost::shared_ptr<COrderDirection>, m_orderDirection, KD_DEFAULT)

class COrderParamV2 : public IData {
    KD_RECORD(COrderParamV2, IData, 20203, 20203, KD_FIELDS_COrderParamV2)
};

#define KD_FIELDS_CCancelParam(F, FX)                                  \
    F(1, std::string, m_strAccountKey, KD_DEFAULT)                     \
    F(2, int, m_nMarket, INT_MAX)                                      \
    F(3, int64_t, m_nOrderRef, INT64_MAX)                              \
    F(4, std::string, m_strOrderSysID, KD_DEFAULT)

class CCancelParam : public IData {
    KD_RECORD(CCancelParam, IData, 20204, 20204, KD_FIELDS_CCancelParam)
};

// The instrument and side of a futures orderable-volume query (a parameter of queryData).
#define KD_FIELDS_CFutureQueryOpVolumeResp(F, FX)                      \
    F(1, std::string, m_strExchangeID, KD_DEFAULT)                     \
    F(2, std::string, m_strInstrumentID, KD_DEFAULT)                   \
    F(3, int, m_nOffsetFlag, INT_MAX)                                  \
    F(4, int, m_nDirection, INT_MAX)                                   \
    F(5, int, m_nHedgeFlag, INT_MAX)

class CFutureQueryOpVolumeResp : public IData {
    KD_RECORD(CFutureQueryOpVolumeResp, IData, 20205, 20205, KD_FIELDS_CFutureQueryOpVolumeResp)
};

}  // namespace kdservice
