// The document array encoders: whole documents, or only a count, in one compressed document,
// without column packing.
#include <string>

#include "ColumnEnvelope.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/BsonPayloadData.h"
#include "quoter/QuoterBsonRaw.h"

namespace p4delta {

bson::BSONObj encodeRecordDocuments(int32_t metaId, const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    bson::BSONObjBuilder inner;
    inner.append("SIZE", static_cast<int>(countRecords(records)));
    {
        bson::BSONArrayBuilder elements(inner.subarrayStart("ELEMENTS"));
        for (const auto& record : records) {
            if (record) {
                elements.append(quoter::quoterBase2BsonRaw(metaId, record));
            }
        }
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

bson::BSONObj encodeSizeOnlyDocument(const std::string& /*market*/,
                                     const quoter::QuoterRecords& records,
                                     const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    bson::BSONObjBuilder inner;
    inner.append("SIZE", static_cast<int>(records.size()));
    {
        bson::BSONArrayBuilder elements(inner.subarrayStart("ELEMENTS"));
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

bson::BSONObj encodePayloadDocuments(const std::string& /*market*/,
                                     const quoter::QuoterRecords& records,
                                     const ColumnOptions& options) {
    bson::BSONObjBuilder inner;
    {
        bson::BSONArrayBuilder documents(inner.subarrayStart("C"));
        forEachRecord<quoter::BsonPayloadData>(
            records, "quoter::BsonPayloadData", [&](const quoter::BsonPayloadData& r) {
                // Checked against the bytes the record holds: a length that lies about them, or
                // a document without its terminator, raises "Invalid BSONObj size: ..." instead
                // of reading past the payload.
                documents.append(bson::BSONObj::borrow(r.payload.data(), r.payload.size()));
            });
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::TypeFirst);
}

}  // namespace p4delta
