/*
 * Writes a price and three integers; the type of each member decides the BSON type it is stored
 * with.
 */
#include "quoter/Kind3010Data.h"

#include "RawFields.h"

namespace quoter {

void Kind3010Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "price", price);
    appendRaw(b, "integer1", integer1);
    appendRaw(b, "integer2", integer2);
    appendRaw(b, "smallInteger", smallInteger);
}

}  // namespace quoter
