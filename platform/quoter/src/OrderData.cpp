/*
 * Writes the fields of one order. Kind1812Data calls this method first, so a field added here
 * appears in its documents too.
 */
#include "quoter/OrderData.h"

#include "RawFields.h"

namespace quoter {

void OrderData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "price", price);
    appendRaw(b, "volume", volume);
    appendRaw(b, "entrustNo", entrustNo);
    appendRaw(b, "entrustType", entrustType);
    appendRaw(b, "entrustDirection", entrustDirection);
    appendRaw(b, "extraInteger", extraInteger);
}

}  // namespace quoter
