/*
 * Writes the prices and two lists of quantities as three separate arrays, each as long as its own
 * container.
 */
#include "quoter/Kind4003Data.h"

#include "RawFields.h"

namespace quoter {

void Kind4003Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRawArray(b, "prices", prices.data(), prices.size());
    appendRawArray(b, "firstQuantities", firstQuantities.data(), firstQuantities.size());
    appendRawArray(b, "secondQuantities", secondQuantities.data(), secondQuantities.size());
}

}  // namespace quoter
