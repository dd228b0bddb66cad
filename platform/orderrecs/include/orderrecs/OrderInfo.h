#pragma once
#include "orderrecs/ExtraParams.h"
#include "orderrecs/OrderFields.h"

#include "corerecs/OrderTags.h"

#include "recbag/Record.h"

#include <climits>

namespace kdservice {

// An order request that a task hands to the host, and its state as the task follows it. Times
// are seconds since the epoch; m_dCompleteTime stays 0 until the order is final.
#define KD_FIELDS_COrderInfo(F, FX)                                                         \
    KD_FIELDS_ORDER_FROM_PARAM(F, FX)                                                       \
    F(101, int, m_nVolume, 0)                                                               \
    F(102, boost::shared_ptr<COrderTag>, m_orderTag, KD_DEFAULT)                            \
    F(103, boost::shared_ptr<CZuOrderTag>, m_zuTag, KD_DEFAULT)                             \
    F(104, EBrokerPriceType, m_eBrokerPriceType, BROKER_PRICE_TYPE_50)                      \
    F(105, EEntrustBS, m_eEntrustBS, ENTRUST_BUY)                                           \
    F(106, int, m_nOffsetFlag, OFFSET_FLAG_INVALID) /* EOffset_Flag_Type */                 \
    F(107, ECoveredFlag, m_eCoveredFlag, COVERED_FLAG_NO)                                   \
    F(108, int, m_nDealtVolume, 0)                                                          \
    F(109, int, m_nBusinessVolume, 0)                                                       \
    F(110, double, m_dDealtAmount, 0.0)                                                     \
    F(111, double, m_dCancelDelay, 0.0) /* seconds after sending before a timed cancel */   \
    F(112, double, m_dOrderTime, 0.0)                                                       \
    F(113, double, m_dLastCancelTime, DBL_MAX) /* DBL_MAX until a cancel is asked */        \
    F(114, double, m_dCompleteTime, 0.0)                                                    \
    F(115, int, m_nCancelCount, 0)                                                          \
    F(116, int, m_nErrorId, 0)                                                              \
    F(117, std::string, m_strErrorMsg, KD_DEFAULT)                                          \
    F(118, bool, m_bUndealtDispatched, false)                                               \
    F(119, std::string, m_strOrderExtra, KD_DEFAULT)                                        \
    F(120, int, m_nOrderID, INT_MAX) /* the broker's order number */                        \
    F(121, boost::shared_ptr<COptionCombExerciseParam>, m_optionCombExerciseParam, KD_DEFAULT) \
    F(122, boost::shared_ptr<COptionCombStrategyParam>, m_optionCombStrategyParam, KD_DEFAULT) \
    F(123, boost::shared_ptr<CRepurchaseAgreementParam>, m_repurchaseAgreementParam, KD_DEFAULT) \
    F(124, boost::shared_ptr<CTransactionInCashExtraParam>, m_transactionInCashParam, KD_DEFAULT)

class COrderInfo : public IData {
    KD_RECORD(COrderInfo, IData, 539, 539, KD_FIELDS_COrderInfo)
    // The account's key, then the session tag and the request id that the task stamps on the
    // order's tag before sending it: stable from then on and unique per order.
    std::string getKey() const override;
};

}  // namespace kdservice
