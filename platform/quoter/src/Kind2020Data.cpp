/*
 * Writes the record's two prices as separate fields, price1 before price2.
 */
#include "quoter/Kind2020Data.h"

#include "RawFields.h"

namespace quoter {

void Kind2020Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "price1", price1);
    appendRaw(b, "price2", price2);
}

}  // namespace quoter
