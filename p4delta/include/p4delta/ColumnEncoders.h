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

// The level-2 encoders below write {"SIZE" or "L": encoded records, <key>: int64 block, ...} and
// give the empty document for an empty list (a list of null slots alone gives count 0).

// metaId 1010, quoter::QuoterDepthData: {"L", "0".."46"}, twenty price steps per record in the
// plain "35"; compressed by zlib whatever compressType says ("T" still reports compressType).
bson::BSONObj encodeDepthQuoteColumns(const std::string& market, const std::string& code,
                                      const quoter::QuoterRecords& records,
                                      const ColumnOptions& options);

// metaId 1011, quoter::QuoteAux: {"SIZE", "G", "0".."3"}, average prices in ticks (as int32).
bson::BSONObj encodeQuoteAuxColumns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaIds 1806 and 1808, quoter::TransactionCount: {"SIZE", "G" and 85 field columns}, amounts
// truncated toward zero, ddx, ddy and ddz truncated after multiplying by 100.
bson::BSONObj encodeTransactionCountColumns(const std::string& market, const std::string& code,
                                            const quoter::QuoterRecords& records,
                                            const ColumnOptions& options);

// The tick-by-tick encoders code each volume as the client reads it (volume / 100 for a multiple
// of 100, else -volume); a series holding negative volumes, which that code cannot carry, logs
// one WARN.

// metaId 1801, quoter::TransactionData:
// {"SIZE", "G", "0", "1", "3", "4", "6", "5", "7", "MS", "Q"}.
bson::BSONObj encodeTransactionColumns(const std::string& market, const std::string& code,
                                       const quoter::QuoterRecords& records,
                                       const ColumnOptions& options);

// metaId 1802, quoter::OrderData: {"SIZE", "G", "0".."4", "MS", "Q"}.
bson::BSONObj encodeOrderColumns(const std::string& market, const std::string& code,
                                 const quoter::QuoterRecords& records,
                                 const ColumnOptions& options);

// metaId 1812, quoter::Kind1812Data: {"SIZE", "G" (milliseconds), "0".."4", "Q", "t"}.
bson::BSONObj encodeKind1812Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

}  // namespace p4delta
