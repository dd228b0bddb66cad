#pragma once
#include <cstdint>
#include <string>

#include "bson/bson.hpp"
#include "p4delta/ColumnOptions.h"
#include "quoter/QuoterBase.h"

// The per-type column encoders that encodeQuoteColumns dispatches to, one per record kind. Each
// reads the records of one series (all of the kind its metaId names; null slots are skipped and
// not counted), packs its columns into blocks and returns the compressed envelope, or the empty
// document for an empty series where its kind says so. They keep no state: any number of calls
// may run at once on different series.
//
// Errors leave the call: utils::KDError kErrorRecordKind for a record of another kind,
// kErrorBlockCount for a column longer than its block holds, kErrorCompress for a failed
// compression; bson::assertion from the document library.
namespace p4delta {

// metaIds 2009, 2012, 4000, 4015, 5004, 7001 to 7011: no column packing; the compressed
// {"C": [quoter::quoterBase2BsonRaw(metaId, record), ...]} in the envelope "B", "T", "HIS", "DV",
// "DT", also for an empty series.
bson::BSONObj encodeRawRecords(int32_t metaId, const quoter::QuoterRecords& records,
                               const ColumnOptions& options);

// metaId 3000, quoter::QuoterAllData: {"L": count, "0".."36": int64 blocks} (prices in ticks of
// options.priceTick, times in seconds with the millisecond remainder in "26", ten price steps per
// record in the plain "25"). The empty document for an empty series.
bson::BSONObj encodeTickColumns(const std::string& market, const std::string& code,
                                const quoter::QuoterRecords& records,
                                const ColumnOptions& options);

// metaIds 3001 and 4011, quoter::KLineData: {"L": count, "0".."12": int64 blocks}, open, high and
// close above the low in the plain "3". The empty document for an empty series.
bson::BSONObj encodeKLineColumns(const std::string& market, const std::string& code,
                                 const quoter::QuoterRecords& records,
                                 const ColumnOptions& options);

// metaId 4002, quoter::BuySellData: the column-container layout (GenericColumns.h) with the ten
// columns "0".."8", "G", present also for an empty series.
bson::BSONObj encodeKind4002Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

}  // namespace p4delta
