#pragma once
#include "orderrecs/OrderFields.h"

#include "recbag/Record.h"

#include <cfloat>
#include <climits>
#include <cstdint>

namespace kdservice {

// The order parameters of one instrument of a task: what to trade, how much, at which price,
// and how to slice, time, cancel and re-dispatch the orders. Prices and price bounds DBL_MAX,
// counts and times INT_MAX are not set.
#define KD_FIELDS_CCodeOrderParam(F, FX)                                                               \
    KD_FIELDS_ORDER_FROM_PARAM(F, FX)                                                                  \
    F(101, EOrderType, m_eOrderType, ORDER_TYPE_ORDINARY)                                              \
    F(102, EPriceType, m_ePriceType, PRTP_INVALID)                                                     \
    F(103, int64_t, m_nVolume, 0) /* the target volume */                                              \
    F(104, double, m_dCancelDelay, 0.0)                                                                \
    F(105, int, m_nMaxOrderCount, INT_MAX)                                                             \
    F(106, int, m_nMaxCancelCount, INT_MAX)                                                            \
    F(107, double, m_dPriceRangeMin, DBL_MAX)                                                          \
    F(108, double, m_dPriceRangeMax, DBL_MAX)                                                          \
    F(109, double, m_dSuperPriceValue, DBL_MAX) /* price offset */                                     \
    F(110, int, m_nSuperPriceStart, INT_MAX)                                                           \
    F(111, int, m_eVolumeType, 0)                                                                      \
    F(112, double, m_dVolumeRate, DBL_MAX)                                                             \
    F(113, int, m_nSingleNumMin, INT_MAX)                                                              \
    F(114, int, m_nSingleNumMax, INT_MAX)                                                              \
    F(115, int, m_nSingleNumStep, 0)                                                                   \
    F(116, int, m_nMinRemainVolume, INT_MAX)                                                           \
    F(117, int, m_nValidTimeStart, INT_MAX) /* seconds since the epoch */                              \
    F(118, int, m_nValidTimeEnd, INT_MAX)                                                              \
    F(119, EPriceType, m_eUndealtEntrustRule, PRTP_INVALID) /* price type of re-dispatched rests */    \
    F(120, double, m_dUndealtSuperPriceValue, DBL_MAX)                                                 \
    F(121, int, m_nParentOrderId, 0)                                                                   \
    F(122, bool, m_bAutoRun, false)                                                                    \
    F(123, int, m_nExtraParamType, 0) /* bit set of EZuExtraOrderParamType */                          \
    F(124, double, m_dPlaceOrderInterval, 0.0) /* seconds between slices */                            \
    F(125, int, m_eTriggerType, 0) /* 0 none, 1 price risen to, 2 price fallen to the trigger */       \
    F(126, double, m_dTriggerPrice, DBL_MAX)                                                           \
    F(127, bool, m_bTickVolumeCondition, false) /* the first slice waits for a tick volume */          \
    F(128, int, m_nTickVolumeThreshold, 0) /* in lots */

class CCodeOrderParam : public IData {
    KD_RECORD(CCodeOrderParam, IData, 20102, 20102, KD_FIELDS_CCodeOrderParam)
    // The account's key, the instrument key (market and code) and the operation.
    std::string getKey() const override;
};

}  // namespace kdservice
