/*
 * Defines the exchange status record and its key; records and lookups share one key builder, so an
 * empty instrument or product still keeps its place.
 */
#include "corerecs/ExchangeStatus.h"

#include "recbag/RecordKey.h"

namespace kdservice {

KD_DEFINE_RECORD(CExchangeStatus, KD_FIELDS_CExchangeStatus)

std::string CExchangeStatus::getKey() const { return genKey(m_strExchangeId, m_strInstrumentId, m_strProductId); }

std::string CExchangeStatus::genKey(const std::string& market, const std::string& instrument,
                                    const std::string& product) {
    return market + KEY_SPLITTER + instrument + KEY_SPLITTER + product;
}

}  // namespace kdservice
