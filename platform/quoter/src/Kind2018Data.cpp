/*
 * Writes two pairs of price and quantity, each price directly before the quantity with the same
 * number.
 */
#include "quoter/Kind2018Data.h"

#include "RawFields.h"

namespace quoter {

void Kind2018Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "price1", price1);
    appendRaw(b, "quantity1", quantity1);
    appendRaw(b, "price2", price2);
    appendRaw(b, "quantity2", quantity2);
}

}  // namespace quoter
