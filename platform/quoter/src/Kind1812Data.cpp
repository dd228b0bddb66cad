#include "quoter/Kind1812Data.h"

#include "RawFields.h"

namespace quoter {

void Kind1812Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "price", price);
    appendRaw(b, "volume", volume);
    appendRaw(b, "entrustNo", entrustNo);
    appendRaw(b, "entrustType", entrustType);
    appendRaw(b, "entrustDirection", entrustDirection);
    appendRaw(b, "extraInteger", extraInteger);
    appendRaw(b, "extraInteger2", extraInteger2);
}

}  // namespace quoter
