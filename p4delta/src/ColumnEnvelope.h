#pragma once
#include "bson/bson.hpp"
#include "p4delta/ColumnOptions.h"

namespace p4delta {

// How an encoder compresses its inner document and orders the outer elements.
enum class EnvelopeForm {
    BlocksFirst,  // "B", "T", "HIS", "DV", "DT"; utils::compressData with compressType
    ZlibBlocksFirst,  // the same, compressed by utils::zlibCompress whatever compressType says
    TypeFirst,    // "T", "B", "HIS", "DV", "DT"; utils::compressData with compressType
    Container,    // "T", then "Z" when compressType is 0 or else "B", "HIS", "DV", "DT"
};

// What follows "HIS", "DV" and "DT": nothing, or "PT" and "CP" as the dispatcher answers.
enum class EnvelopeEnd {
    Counts,
    TickAndPrecision,
};

// Compresses `inner` (zlib's default level) and returns the outer document of `form`. A failed
// compression throws utils::KDError kErrorCompress: the caller answers with an error instead of
// sending a document whose columns are empty or cut short.
bson::BSONObj wrapColumns(const bson::BSONObj& inner, const ColumnOptions& options,
                          EnvelopeForm form, EnvelopeEnd end = EnvelopeEnd::Counts);

// Appends "PT" (options.priceTick) and "CP" (options.pricePrecision as int32).
void appendTickAndPrecision(bson::BSONObjBuilder& out, const ColumnOptions& options);

}  // namespace p4delta
