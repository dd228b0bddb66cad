#include "corerecs/InstrumentDetail.h"

#include "utils/StockKey.h"

namespace kdservice {

KD_DEFINE_RECORD(CInstrumentDetail, KD_FIELDS_CInstrumentDetail)

std::string CInstrumentDetail::getKey() const { return utils::zuStockKey(ExchangeID, InstrumentID); }

int CInstrumentDetail::getLotSize() const { return VolumeMultiple > 0 ? VolumeMultiple : 1; }

}  // namespace kdservice
