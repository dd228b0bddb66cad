/*
 * Defines the price record and keys it by market and code with the stock key function.
 */
#include "corerecs/PriceData.h"

#include "utils/StockKey.h"

namespace kdservice {

KD_DEFINE_RECORD(CPriceData, KD_FIELDS_CPriceData)

std::string CPriceData::getKey() const { return utils::zuStockKey(m_strMarket, m_strCode); }

}  // namespace kdservice
