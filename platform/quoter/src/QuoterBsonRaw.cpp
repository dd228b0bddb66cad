/*
 * Builds a record's document: the time tag comes first, then the virtual appendRawFields call adds
 * the fields of the dynamic type.
 */
#include "quoter/QuoterBsonRaw.h"

namespace quoter {

bson::BSONObj quoterBase2BsonRaw(int /*metaId*/, const std::shared_ptr<QuoterBase>& record) {
    if (!record) {
        return bson::BSONObj();
    }
    bson::BSONObjBuilder builder;
    builder.append("G", static_cast<long long>(record->time));
    record->appendRawFields(builder);
    return builder.obj();
}

}  // namespace quoter
