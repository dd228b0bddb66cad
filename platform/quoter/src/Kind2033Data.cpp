/*
 * Writes a list of named entries as an array of documents. appendRawEntries calls each entry's own
 * appendRawFields, and an empty list still gives the field, with an empty array.
 */
#include "quoter/Kind2033Data.h"

#include "RawFields.h"

namespace quoter {

void Kind2033Entry::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "name", name);
    appendRaw(b, "integer", integer);
    appendRaw(b, "firstDecimal", firstDecimal);
    appendRaw(b, "secondDecimal", secondDecimal);
    appendRaw(b, "thirdDecimal", thirdDecimal);
}

void Kind2033Data::appendRawFields(bson::BSONObjBuilder& b) const {
    raw::appendRawEntries(b, "entries", entries.data(), entries.size());
}

}  // namespace quoter
