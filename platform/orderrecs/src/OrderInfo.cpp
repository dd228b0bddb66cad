/*
 * Defines the order record and its key; a missing account or tag just drops its part, leaving ""
 * when both are missing.
 */
#include "orderrecs/OrderInfo.h"

#include "recbag/RecordKey.h"

namespace kdservice {

KD_DEFINE_RECORD(COrderInfo, KD_FIELDS_COrderInfo)

std::string COrderInfo::getKey() const {
    std::string key = m_accountInfo ? m_accountInfo->getKey() : std::string();
    if (m_zuTag) key += m_zuTag->m_strSessionTag + KEY_SPLITTER + std::to_string(m_zuTag->m_nRequestId);
    return key;
}

}  // namespace kdservice
