#pragma once
// Reading the host's instrument records inside fieldbank; not exported.
#include "tbfunc/MarketRules.h"

#include "corerecs/InstrumentDetail.h"

#include <memory>
#include <string>

namespace kdservice {

// The host's record of (market, code) from the locator's instrument centre; empty when the
// host does not know the instrument or no instrument centre is wired.
FIELDBANK_LOCAL std::shared_ptr<CInstrumentDetail> findInstrument(const std::string& market, const std::string& code);

// Bits 20 to 25 and bits 12 to 19 of secuCategory.
inline int mainCategory(const CInstrumentDetail& record) { return (record.secuCategory >> 20) & 0x3F; }
inline int subCategory(const CInstrumentDetail& record) { return (record.secuCategory >> 12) & 0xFF; }

// Whether bit `bit` (0 is the lowest) of secuAttri is set.
inline bool hasSecuAttriBit(const CInstrumentDetail& record, int bit) { return (record.secuAttri >> bit) & 1; }

}  // namespace kdservice
