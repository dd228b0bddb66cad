/*
 * Writes the bid price with its volume array, then the same for the offer side. The two level
 * numbers at the end come from members of their own, not from the array sizes.
 */
#include "quoter/LevelOrderData.h"

#include "RawFields.h"

namespace quoter {

void LevelOrderData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "bidLevelPrice", bidLevelPrice);
    appendRawArray(b, "bidLevelVolume", bidLevelVolume.data(), bidLevelVolume.size());
    appendRaw(b, "offerLevelPrice", offerLevelPrice);
    appendRawArray(b, "offerLevelVolume", offerLevelVolume.data(), offerLevelVolume.size());
    appendRaw(b, "bidLevelNumber", bidLevelNumber);
    appendRaw(b, "offLevelNumber", offLevelNumber);
}

}  // namespace quoter
