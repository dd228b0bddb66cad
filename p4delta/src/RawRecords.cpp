/*
 * Wraps the raw documents of a series' non-null records, in order, as the array "C" in the common
 * envelope; an empty list still gives an empty array.
 */
#include "ColumnEnvelope.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/QuoterBsonRaw.h"

namespace p4delta {

bson::BSONObj encodeRawRecords(int32_t metaId, const quoter::QuoterRecords& records,
                               const ColumnOptions& options) {
    bson::BSONObjBuilder inner;
    {
        // Scoped so that the array is closed before inner.done().
        bson::BSONArrayBuilder documents(inner.subarrayStart("C"));
        for (const auto& record : records) {
            if (record) {
                documents.append(quoter::quoterBase2BsonRaw(metaId, record));
            }
        }
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

}  // namespace p4delta
