/*
 * Writes the record's payload bytes unparsed, as one general binary field named "payload".
 */
#include "quoter/BsonPayloadData.h"

#include "bson/bson.hpp"

namespace quoter {

void BsonPayloadData::appendRawFields(bson::BSONObjBuilder& b) const {
    b.appendBinData("payload", static_cast<int>(payload.size()), bson::BinDataGeneral,
                    payload.data());
}

}  // namespace quoter
