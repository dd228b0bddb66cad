/*
 * Writes integer1 to integer8 as separate named fields instead of one array, so each keeps the
 * BSON type of its own member.
 */
#include "quoter/Kind2016Data.h"

#include "RawFields.h"

namespace quoter {

void Kind2016Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "integer1", integer1);
    appendRaw(b, "integer2", integer2);
    appendRaw(b, "integer3", integer3);
    appendRaw(b, "integer4", integer4);
    appendRaw(b, "integer5", integer5);
    appendRaw(b, "integer6", integer6);
    appendRaw(b, "integer7", integer7);
    appendRaw(b, "integer8", integer8);
}

}  // namespace quoter
