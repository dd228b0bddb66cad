#pragma once
#include <cstdint>
#include <string>

#include "bson/bson.hpp"
#include "p4delta/ColumnOptions.h"
#include "quoter/QuoterBase.h"

namespace p4delta {

// The codec entry: encodes the records of one cached series (all of the kind metaId names) with
// the column encoder of that kind and returns the document the client decodes.
//
// Sets options.recordCount to the number of records; for metaId 2020 sets options.priceTick to
// 0.00001, for 4011 to 10^-pricePrecision, for the container path of 5002 sets
// options.compressType to 0. For the kinds with an encoder of their own (all but 4002, 8000 to
// 8999 and the container path) the result is the encoder's elements followed by "PT" (double,
// priceTick) and "CP" (int32, pricePrecision). A metaId without an encoder takes the column
// container over the records' raw documents (GenericColumns.h).
//
// Errors of the encoders and of the document library leave the call (see ColumnEncoders.h).
// Keeps no state; safe to call from any number of threads at once.
bson::BSONObj encodeQuoteColumns(const std::string& market, const std::string& code,
                                 int32_t metaId, const quoter::QuoterRecords& records,
                                 ColumnOptions& options);

}  // namespace p4delta
