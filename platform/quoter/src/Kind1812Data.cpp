/*
 * Writes the fields of an OrderData record, then adds extraInteger2 as the last one.
 */
#include "quoter/Kind1812Data.h"

#include "RawFields.h"

namespace quoter {

void Kind1812Data::appendRawFields(bson::BSONObjBuilder& b) const {
    OrderData::appendRawFields(b);
    raw::appendRaw(b, "extraInteger2", extraInteger2);
}

}  // namespace quoter
