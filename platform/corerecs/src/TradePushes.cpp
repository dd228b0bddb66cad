/*
 * Defines the order, deal and rejection records and builds the keys of orders and deals.
 */
#include "corerecs/TradePushes.h"

#include "recbag/RecordKey.h"

namespace kdservice {

KD_DEFINE_RECORD(COrderDetailV2, KD_FIELDS_COrderDetailV2)
KD_DEFINE_RECORD(CFtOrderDetail, KD_FIELDS_CFtOrderDetail)
KD_DEFINE_RECORD(CDealDetailV2, KD_FIELDS_CDealDetailV2)
KD_DEFINE_RECORD(COrderError, KD_FIELDS_TRADE_ERROR)
KD_DEFINE_RECORD(CCancelError, KD_FIELDS_CCancelError)

std::string COrderDetailV2::getKey() const {
    return std::to_string(m_nMarketType) + KEY_SPLITTER + m_strCode + KEY_SPLITTER + m_strOrderSysID;
}

// Deals of one order share m_strOrderSysID, so the key ends in the deal id to keep them apart.
std::string CDealDetailV2::getKey() const {
    return std::to_string(m_nMarketType) + KEY_SPLITTER + m_strCode + KEY_SPLITTER + m_strTradeID;
}

}  // namespace kdservice
