/*
 * Writes one decimal and then three small integers, each as a field of its own in record order.
 */
#include "quoter/Kind2017Data.h"

#include "RawFields.h"

namespace quoter {

void Kind2017Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "decimal", decimal);
    appendRaw(b, "smallInteger1", smallInteger1);
    appendRaw(b, "smallInteger2", smallInteger2);
    appendRaw(b, "smallInteger3", smallInteger3);
}

}  // namespace quoter
