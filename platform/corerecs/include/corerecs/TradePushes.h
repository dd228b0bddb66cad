#pragma once
// The records the host pushes about orders: their state, their deals and their rejections.
#include "corerecs/OrderTags.h"
#include "corerecs/TradeCodes.h"

#include "recbag/Record.h"

#include <cfloat>
#include <climits>
#include <string>

namespace kdservice {

// The state of one order (published under data type 16202).
#define KD_FIELDS_COrderDetailV2(F, FX)                                                   \
    F(1, EEntrustStatus, m_eOrderStatus, ENTRUST_STATUS_0)                                \
    F(2, int, m_nMarketType, INT_MAX) /* the market's number */                           \
    F(3, std::string, m_strCode, KD_DEFAULT)                                              \
    F(4, int, m_nVolumeTotalOriginal, 0)                                                  \
    F(5, int, m_nVolumeTraded, 0)                                                         \
    F(6, double, m_dTradeAmount, 0.0)                                                     \
    F(7, std::string, m_strOrderSysID, KD_DEFAULT)                                        \
    F(8, boost::shared_ptr<CTaskTag>, m_taskTag, KD_DEFAULT)

class COrderDetailV2 : public IData {
    KD_RECORD(COrderDetailV2, IData, 16202, 16202, KD_FIELDS_COrderDetailV2)
    // The market number, the code and the exchange's order id.
    std::string getKey() const override;
};

// The state of a futures order, published with the other order states.
#define KD_FIELDS_CFtOrderDetail(F, FX) F(101, int, m_nRefNumber, INT_MAX)

class CFtOrderDetail : public COrderDetailV2 {
    KD_RECORD(CFtOrderDetail, COrderDetailV2, 20040, 16202, KD_FIELDS_CFtOrderDetail)
};

// One deal (fill) of an order (published under data type 16203).
#define KD_FIELDS_CDealDetailV2(F, FX)                             \
    F(1, int, m_nMarketType, INT_MAX)                              \
    F(2, std::string, m_strCode, KD_DEFAULT)                       \
    F(3, std::string, m_strOrderSysID, KD_DEFAULT)                 \
    F(4, std::string, m_strTradeID, KD_DEFAULT)                    \
    F(5, int, m_nVolume, 0)                                        \
    F(6, double, m_dPrice, DBL_MAX)                                \
    F(7, double, m_dAmount, 0.0)                                   \
    F(8, boost::shared_ptr<CTaskTag>, m_taskTag, KD_DEFAULT)

class CDealDetailV2 : public IData {
    KD_RECORD(CDealDetailV2, IData, 16203, 16203, KD_FIELDS_CDealDetailV2)
    // The market number, the code and the exchange's deal id.
    std::string getKey() const override;
};

// A rejection of an order (556) or of a cancel (557), carrying the order's tag.
#define KD_FIELDS_TRADE_ERROR(F, FX)                               \
    F(1, int, m_nErrorId, 0)                                       \
    F(2, std::string, m_strErrorMsg, KD_DEFAULT)                   \
    F(3, boost::shared_ptr<CZuOrderTag>, m_zuTag, KD_DEFAULT)

class COrderError : public IData {
    KD_RECORD(COrderError, IData, 556, 556, KD_FIELDS_TRADE_ERROR)
};

// A cancel rejection also carries the order whose cancel was refused.
#define KD_FIELDS_CCancelError(F, FX) \
    KD_FIELDS_TRADE_ERROR(F, FX)      \
    F(4, boost::shared_ptr<IData>, m_order, KD_DEFAULT)

class CCancelError : public IData {
    KD_RECORD(CCancelError, IData, 557, 557, KD_FIELDS_CCancelError)
};

}  // namespace kdservice
