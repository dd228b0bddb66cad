/*
 * Writes the buy and sell volumes, then the numbered figures. The document keeps the order of
 * these calls, in which integers and decimals alternate up to decimal2.
 */
#include "quoter/BuySellData.h"

#include "RawFields.h"

namespace quoter {

void BuySellData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "buyVolume", buyVolume);
    appendRaw(b, "sellVolume", sellVolume);
    appendRaw(b, "integer1", integer1);
    appendRaw(b, "decimal1", decimal1);
    appendRaw(b, "integer2", integer2);
    appendRaw(b, "decimal2", decimal2);
    appendRaw(b, "integer3", integer3);
    appendRaw(b, "integer4", integer4);
    appendRaw(b, "integer5", integer5);
}

}  // namespace quoter
