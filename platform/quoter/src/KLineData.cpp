/*
 * Writes one K-line bar: its prices, volume and amount first, then the settlement, dividend-ratio
 * and status fields, and the extra figures last.
 */
#include "quoter/KLineData.h"

#include "RawFields.h"

namespace quoter {

void KLineData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "open", open);
    appendRaw(b, "high", high);
    appendRaw(b, "low", low);
    appendRaw(b, "close", close);
    // The member's C++ type picks the bsonValue overload, so changing that type changes the stored
    // BSON type.
    appendRaw(b, "volume", volume);
    appendRaw(b, "amount", amount);
    appendRaw(b, "settlementPrice", settlementPrice);
    appendRaw(b, "openInterest", openInterest);
    appendRaw(b, "dr", dr);
    appendRaw(b, "totaldr", totaldr);
    appendRaw(b, "preClose", preClose);
    appendRaw(b, "suspendFlag", suspendFlag);
    appendRaw(b, "extra0", extra0);
    appendRaw(b, "extra1", extra1);
    appendRaw(b, "extra2", extra2);
}

}  // namespace quoter
