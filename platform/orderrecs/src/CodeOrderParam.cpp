/*
 * Defines the CCodeOrderParam record and its key: account key, stock key, splitter, operation
 * type. Without an account the key begins at the stock.
 */
#include "orderrecs/CodeOrderParam.h"

#include "recbag/RecordKey.h"

#include "utils/StockKey.h"

namespace kdservice {

KD_DEFINE_RECORD(CCodeOrderParam, KD_FIELDS_CCodeOrderParam)

std::string CCodeOrderParam::getKey() const {
    return (m_accountInfo ? m_accountInfo->getKey() : std::string()) + utils::zuStockKey(m_strMarket, m_strCode) +
           KEY_SPLITTER + std::to_string(m_eOperationType);
}

}  // namespace kdservice
