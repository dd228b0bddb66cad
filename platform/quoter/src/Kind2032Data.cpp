/*
 * Writes a record whose only field of its own is one price.
 */
#include "quoter/Kind2032Data.h"

#include "RawFields.h"

namespace quoter {

void Kind2032Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "price", price);
}

}  // namespace quoter
