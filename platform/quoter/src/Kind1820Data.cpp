/*
 * Writes two lists of levels, bid before ask, each level a document with its own item array.
 */
#include "quoter/Kind1820Data.h"

#include "RawFields.h"

namespace quoter {

void Kind1820Entry::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "head", head);
    appendRaw(b, "price", price);
    // Taken from items itself, so it matches the array that follows; a level without items gives
    // 0.
    appendRaw(b, "itemCount", static_cast<int32_t>(items.size()));
    appendRawArray(b, "items", items.data(), items.size());
}

void Kind1820Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRawEntries(b, "bidLevels", bidLevels.data(), bidLevels.size());
    appendRawEntries(b, "askLevels", askLevels.data(), askLevels.size());
}

}  // namespace quoter
