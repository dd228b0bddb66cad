#pragma once
#include <cstdint>
#include <string>

#include "bson/bson.hpp"
#include "p4delta/ColumnOptions.h"
#include "quoter/QuoterBase.h"

// The per-type column encoders that encodeQuoteColumns dispatches to, one per record kind. Each
// reads the records of one series (all of the kind its metaId names; null slots are skipped and,
// but by encodeSizeOnlyDocument, not counted), packs its columns into blocks and returns the
// compressed envelope, or the empty document for an empty series where its kind says so. They
// keep no state: any number of calls may run at once on different series.
//
// Errors leave the call: utils::KDError kErrorRecordKind for a record of another kind,
// kErrorBadRecord for a record whose fields contradict each other, kErrorBlockCount for a column
// longer than its block holds, kErrorCompress for a failed compression; bson::assertion from the
// document library.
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

// metaId 1804, quoter::LevelOrderData: {"SIZE", "G", "BL", "OL", "0", "1", "2", "3", "4", "5"}
// as int64 blocks, the flattened bid volumes "1" only when there is one, likewise the offer
// volumes "3".
bson::BSONObj encodeOrderQueueColumns(const std::string& market, const std::string& code,
                                      const quoter::QuoterRecords& records,
                                      const ColumnOptions& options);

// metaId 1820, quoter::Kind1820Data: {"SIZE", "BG", "AG", "BID", "AID", "G", "1", "2", then the
// bid entry blocks "3".."6" when there are bid items and the ask entry blocks "7".."10" when
// there are ask items} as int32 blocks.
bson::BSONObj encodeBidAskLevelColumns(const std::string& market, const std::string& code,
                                       const quoter::QuoterRecords& records,
                                       const ColumnOptions& options);

// The fixed-field encoders: {"SIZE", "G", "0", ...}, one value per record in every block; the
// empty document for an empty list.

// metaId 2016, quoter::Kind2016Data: wide int64 blocks "G" (seconds), "0".."7".
bson::BSONObj encodeKind2016Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaId 2017, quoter::Kind2017Data: wide int64 blocks "G" (milliseconds), "0" (the decimal in
// units of 0.0001), "1".."3".
bson::BSONObj encodeKind2017Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaId 2018, quoter::Kind2018Data: wide int64 blocks "G" (milliseconds), "0".."3".
bson::BSONObj encodeKind2018Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaId 2020, quoter::Kind2020Data: int32 blocks "G", "0", "1" (the dispatcher sets the tick to
// 0.00001).
bson::BSONObj encodeKind2020Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaId 2026, quoter::Kind2026Data: int32 blocks "G", "0", "1", "2" (the third price, the only
// delta-coded block), "3" (prices relative to the third), "4" (0 for every record).
bson::BSONObj encodeKind2026Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaId 2032, quoter::Kind2032Data: int64 blocks "G", "0".
bson::BSONObj encodeKind2032Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaId 3006, quoter::SgtHgtMoneyFlowInfoData: wide int64 blocks "G", "0".."9", "a".."f".
bson::BSONObj encodeMoneyFlowColumns(const std::string& market, const std::string& code,
                                     const quoter::QuoterRecords& records,
                                     const ColumnOptions& options);

// metaIds 3010 and 3011, quoter::Kind3010Data: int64 blocks "G", "0", and the plain "1".."3".
bson::BSONObj encodeKind3010Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// The list encoders: record columns (one value per record) and entry columns (one value per
// entry, all records' entries end to end), int64 blocks; the empty document for an empty list.

// metaId 4003, quoter::Kind4003Data: {"SIZE", "G" (seconds), "COUNT", "0" (prices in ticks),
// "1", "2"}, the entry columns also without entries. A record whose arrays differ in length
// throws utils::KDError kErrorBadRecord.
bson::BSONObj encodeKind4003Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaId 5008, quoter::Kind5008Data: {"SIZE", "TC", "BC", "SC", "name" (the entry names in order
// of first appearance), "G" (milliseconds), "1".."3" (entries per list), then per list with
// entries its first values, second values and name indexes: "4".."6", "7".."9", "10".."12"}.
bson::BSONObj encodeKind5008Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaId 2033, quoter::Kind2033Data: {"SIZE", "v1" (names), "n1" (entries), "n2": 100, "n3":
// 10000, "G" (milliseconds), "a" (entries per record), then with entries "0" (name indexes),
// "1", "2", "3" (integer and first two decimals x 100, less those of the previous record's entry
// at the same position), "4" (third decimal x 10000)}.
bson::BSONObj encodeKind2033Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// The document array encoders: no column packing.

// metaId 3004: {"SIZE", "ELEMENTS": [quoter::quoterBase2BsonRaw(metaId, record), ...]} in the
// envelope "B", "T", "HIS", "DV", "DT"; the empty document for an empty list.
bson::BSONObj encodeRecordDocuments(int32_t metaId, const quoter::QuoterRecords& records,
                                    const ColumnOptions& options);

// metaIds 2013, 2014 and 9000: {"SIZE": number of records, "ELEMENTS": []} in the same envelope;
// no record is read. The empty document for an empty list.
bson::BSONObj encodeSizeOnlyDocument(const std::string& market,
                                     const quoter::QuoterRecords& records,
                                     const ColumnOptions& options);

// metaIds 8000 to 8999, quoter::BsonPayloadData: {"C": [payload document, ...]} in the envelope
// "T", "B", "HIS", "DV", "DT", also for an empty list. A payload that is not one sound document
// within its bytes raises bson::assertion 10334 ("Invalid BSONObj size: ...").
bson::BSONObj encodePayloadDocuments(const std::string& market,
                                     const quoter::QuoterRecords& records,
                                     const ColumnOptions& options);

}  // namespace p4delta
