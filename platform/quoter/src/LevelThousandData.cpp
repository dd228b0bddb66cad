/*
 * Writes prices and volumes of the bid side, then of the offer side, as four arrays whose lengths
 * follow their containers, and a single price last.
 */
#include "quoter/LevelThousandData.h"

#include "RawFields.h"

namespace quoter {

void LevelThousandData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRawArray(b, "bidPrice", bidPrice.data(), bidPrice.size());
    appendRawArray(b, "bidVolume", bidVolume.data(), bidVolume.size());
    appendRawArray(b, "offPrice", offPrice.data(), offPrice.size());
    appendRawArray(b, "offVolume", offVolume.data(), offVolume.size());
    appendRaw(b, "price", price);
}

}  // namespace quoter
