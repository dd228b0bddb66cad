#pragma once
// The broker's reply to an order (IPrimitive::order) and the reply items it lists.
#include "recbag/Record.h"

#include <climits>
#include <string>
#include <vector>

namespace kdservice {

#define KD_FIELDS_OrderResp(F, FX)                                          \
    F(1, bool, m_bSuccess, false)                                           \
    F(2, int, m_nRespValue1, 0)                                             \
    F(3, int, m_nRespValue2, 0)                                             \
    F(4, int, m_nRefNumber, INT_MAX)                                        \
    F(5, std::string, m_strOrderRef, KD_DEFAULT)                            \
    F(6, std::vector<boost::shared_ptr<IData>>, m_items, KD_DEFAULT)

class OrderResp : public IData {
    KD_RECORD(OrderResp, IData, 20050, 20050, KD_FIELDS_OrderResp)
};

// Items that carry the broker's order number.
#define KD_FIELDS_ORDER_ID_ITEM(F, FX) F(1, int, m_nOrderID, INT_MAX)
// Items that carry the broker's order number and whether the broker accepted the order.
#define KD_FIELDS_ACCEPTED_ORDER_ID_ITEM(F, FX) F(1, int, m_nOrderID, INT_MAX) F(2, bool, m_bSuccess, false)

class StockOrderResp : public IData {
    KD_RECORD(StockOrderResp, IData, 20051, 20051, KD_FIELDS_ORDER_ID_ITEM)
};

class StockSMTOrderResp : public IData {
    KD_RECORD(StockSMTOrderResp, IData, 20052, 20052, KD_FIELDS_ACCEPTED_ORDER_ID_ITEM)
};

class HGTOrderReq : public IData {
    KD_RECORD(HGTOrderReq, IData, 20053, 20053, KD_FIELDS_ORDER_ID_ITEM)
};

class SgtOrderReq : public IData {
    KD_RECORD(SgtOrderReq, IData, 20054, 20054, KD_FIELDS_ORDER_ID_ITEM)
};

class StockOptionOrderResp : public IData {
    KD_RECORD(StockOptionOrderResp, IData, 20055, 20055, KD_FIELDS_ORDER_ID_ITEM)
};

// The reply item of a direct cash repayment: only whether the broker accepted it.
#define KD_FIELDS_StockSMTCashRepayResp(F, FX) F(1, bool, m_bSuccess, false)

class StockSMTCashRepayResp : public IData {
    KD_RECORD(StockSMTCashRepayResp, IData, 20056, 20056, KD_FIELDS_StockSMTCashRepayResp)
};

}  // namespace kdservice
