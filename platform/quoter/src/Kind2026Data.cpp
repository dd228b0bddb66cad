/*
 * Writes four prices as separate named fields, price1 to price4, not as one array.
 */
#include "quoter/Kind2026Data.h"

#include "RawFields.h"

namespace quoter {

void Kind2026Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "price1", price1);
    appendRaw(b, "price2", price2);
    appendRaw(b, "price3", price3);
    appendRaw(b, "price4", price4);
}

}  // namespace quoter
