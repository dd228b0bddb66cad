/*
 * Writes three lists of entries, each entry a document with a name and two values. An empty list
 * is written as an empty array, so the three field names are present in every document.
 */
#include "quoter/Kind5008Data.h"

#include "RawFields.h"

namespace quoter {

void Kind5008Entry::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "name", name);
    appendRaw(b, "firstValue", firstValue);
    appendRaw(b, "secondValue", secondValue);
}

void Kind5008Data::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRawEntries(b, "firstList", firstList.data(), firstList.size());
    appendRawEntries(b, "secondList", secondList.data(), secondList.size());
    appendRawEntries(b, "thirdList", thirdList.data(), thirdList.size());
}

}  // namespace quoter
