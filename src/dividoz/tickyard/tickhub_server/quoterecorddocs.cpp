/*
 * Converts single quote records into BSON documents whose field names and number types are fixed
 * here. quoteRecordDocument picks a converter by meta id, appendAs checks that the record really
 * is of that converter's class, and the converter appends its fields to the builder it is given.
 * The converters only append, so a caller may put fields of its own before or after theirs. BSON
 * keeps fields in the order of appending, so reordering lines changes the document.
 * appendRecordList then gathers finished documents into one array.
 */
#include "quoterecorddocs.h"

#include <cstddef>
#include <cstdint>

namespace se {
namespace {

// Writes count values as an array under the key; a count of 0 still writes the key, with an empty
// array.
void appendDoubles(bson::BSONObjBuilder& builder, const char* key, const double* values, std::size_t count) {
    // The array is built inside the parent's buffer and closed when this local is destroyed, so
    // nothing may be appended to the parent while it lives.
    bson::BSONArrayBuilder array(builder.subarrayStart(key));
    for (std::size_t i = 0; i < count; ++i) array.append(values[i]);
}

// The low 32 bits of each volume, as int32.
void appendNarrowed(bson::BSONObjBuilder& builder, const char* key, const int64_t* values, std::size_t count) {
    bson::BSONArrayBuilder array(builder.subarrayStart(key));
    // Going through uint32_t drops the high half first: 4294967301 (2^32 + 5) is written as 5, and
    // 3000000000 as -1294967296.
    for (std::size_t i = 0; i < count; ++i) array.append(static_cast<int>(static_cast<uint32_t>(values[i])));
}

void appendDoubles(bson::BSONObjBuilder& builder, const char* key, const std::vector<double>& values) {
    // An empty vector may hand over a null pointer here, which is harmless because a size of 0
    // means it is never read.
    appendDoubles(builder, key, values.data(), values.size());
}

// Unlike appendNarrowed, the source is 32 bits wide already, so each value arrives unchanged.
void appendInts(bson::BSONObjBuilder& builder, const char* key, const std::vector<int32_t>& values) {
    bson::BSONArrayBuilder array(builder.subarrayStart(key));
    for (const int32_t value : values) array.append(static_cast<int>(value));
}

// The four level arrays of a fixed-depth record, in the clients' order.
template <std::size_t Levels>
void appendLevels(bson::BSONObjBuilder& builder, const double (&askPrice)[Levels], const double (&bidPrice)[Levels],
                  const int64_t (&askVol)[Levels], const int64_t (&bidVol)[Levels]) {
    // Levels is deduced from all four arrays, so arrays of different depth do not compile. Ask and
    // bid arrays have the same type, though, so swapping them at a call would compile and exchange
    // the two sides unnoticed.
    appendDoubles(builder, "askPrice", askPrice, Levels);
    appendDoubles(builder, "bidPrice", bidPrice, Levels);
    appendNarrowed(builder, "askVol", askVol, Levels);
    appendNarrowed(builder, "bidVol", bidVol, Levels);
}

// int64_t is long on some platforms and long long on others; the cast settles on one overload of
// append, so the field is a BSON int64 everywhere.
long long wide(int64_t value) { return static_cast<long long>(value); }

// Applies the converter when the record is of its class.
template <typename Record>
void appendAs(bson::BSONObjBuilder& builder, const quoter::QuoterBase& record,
              void (*append)(bson::BSONObjBuilder&, const Record&)) {
    // Record is deduced from the converter passed in, so the class checked and the class converted
    // cannot differ. The pointer form of the cast gives null on a mismatch instead of throwing,
    // and the builder is then left as it was.
    if (const auto* narrowed = dynamic_cast<const Record*>(&record)) append(builder, *narrowed);
}

}  // namespace

// The form of a tick used for meta id 3000. Volumes and the transaction count are int64 at the top
// level, while the volumes of the single levels are narrowed to int32 by appendLevels.
void appendTickFields(bson::BSONObjBuilder& builder, const quoter::QuoterAllData& tick) {
    builder.append("time", wide(tick.time));
    builder.append("lastPrice", tick.lastPrice);
    builder.append("open", tick.open);
    builder.append("high", tick.high);
    builder.append("low", tick.low);
    builder.append("lastClose", tick.lastClose);
    builder.append("amount", tick.amount);
    builder.append("volume", wide(tick.volume));
    builder.append("pvolume", wide(tick.pvolume));
    builder.append("stockStatus", static_cast<int>(tick.stockStatus));
    builder.append("openInt", static_cast<int>(tick.openInt));
    builder.append("transactionNum", wide(tick.transactionNum));
    builder.append("lastSettlementPrice", tick.lastSettlementPrice);
    builder.append("settlementPrice", tick.settlementPrice);
    builder.append("pe", tick.pe);
    appendLevels(builder, tick.askPrice, tick.bidPrice, tick.askVol, tick.bidVol);
    builder.append("volRatio", tick.volRatio);
    builder.append("speed1Min", tick.speed1Min);
    builder.append("speed5Min", tick.speed5Min);
}

// A second form of the same record, which quoteRecordDocument does not use. It adds the caller's
// timetag text, written as given, and omits transactionNum, pe, volRatio and the two speeds.
// settlementPrice comes before lastSettlementPrice here, the reverse of appendTickFields.
void appendFullTickFields(bson::BSONObjBuilder& builder, const quoter::QuoterAllData& tick, const std::string& timetag) {
    builder.append("time", wide(tick.time));
    builder.append("timetag", timetag);
    builder.append("lastPrice", tick.lastPrice);
    builder.append("open", tick.open);
    builder.append("high", tick.high);
    builder.append("low", tick.low);
    builder.append("lastClose", tick.lastClose);
    builder.append("amount", tick.amount);
    builder.append("volume", wide(tick.volume));
    builder.append("pvolume", wide(tick.pvolume));
    builder.append("stockStatus", static_cast<int>(tick.stockStatus));
    builder.append("openInt", static_cast<int>(tick.openInt));
    builder.append("settlementPrice", tick.settlementPrice);
    builder.append("lastSettlementPrice", tick.lastSettlementPrice);
    appendLevels(builder, tick.askPrice, tick.bidPrice, tick.askVol, tick.bidVol);
}

// A bar has no level arrays. Its open interest is called openInterest and is an int64, whereas the
// tick converters write openInt as an int32.
void appendKLineFields(bson::BSONObjBuilder& builder, const quoter::KLineData& bar) {
    builder.append("time", wide(bar.time));
    builder.append("open", bar.open);
    builder.append("high", bar.high);
    builder.append("low", bar.low);
    builder.append("close", bar.close);
    builder.append("volume", wide(bar.volume));
    builder.append("amount", bar.amount);
    builder.append("settlementPrice", bar.settlementPrice);
    builder.append("openInterest", wide(bar.openInterest));
    builder.append("dr", bar.dr);
    builder.append("totaldr", bar.totaldr);
    builder.append("preClose", bar.preClose);
    builder.append("suspendFlag", static_cast<int>(bar.suspendFlag));
}

// Close to the tick's fields but not interchangeable with them: transactionNum is an int32 here
// and an int64 in appendTickFields, and volRatio and the speeds are absent.
void appendDepthFields(bson::BSONObjBuilder& builder, const quoter::QuoterDepthData& snapshot) {
    builder.append("time", wide(snapshot.time));
    builder.append("lastPrice", snapshot.lastPrice);
    builder.append("open", snapshot.open);
    builder.append("high", snapshot.high);
    builder.append("low", snapshot.low);
    builder.append("amount", snapshot.amount);
    builder.append("volume", wide(snapshot.volume));
    builder.append("pvolume", wide(snapshot.pvolume));
    builder.append("openInt", static_cast<int>(snapshot.openInt));
    builder.append("stockStatus", static_cast<int>(snapshot.stockStatus));
    builder.append("transactionNum", static_cast<int>(snapshot.transactionNum));
    builder.append("lastClose", snapshot.lastClose);
    builder.append("lastSettlementPrice", snapshot.lastSettlementPrice);
    builder.append("settlementPrice", snapshot.settlementPrice);
    builder.append("pe", snapshot.pe);
    appendLevels(builder, snapshot.askPrice, snapshot.bidPrice, snapshot.askVol, snapshot.bidVol);
}

// Quantities are int64 and averages and amounts go in as stored; nothing is computed from the
// other fields.
void appendQuoteAuxFields(bson::BSONObjBuilder& builder, const quoter::QuoteAux& statistics) {
    builder.append("time", wide(statistics.time));
    builder.append("avgBidPrice", statistics.avgBidPrice);
    builder.append("totalBidQuantity", wide(statistics.totalBidQuantity));
    builder.append("avgOffPrice", statistics.avgOffPrice);
    builder.append("totalOffQuantity", wide(statistics.totalOffQuantity));
    builder.append("withdrawBidQuantity", wide(statistics.withdrawBidQuantity));
    builder.append("withdrawBidAmount", statistics.withdrawBidAmount);
    builder.append("withdrawOffQuantity", wide(statistics.withdrawOffQuantity));
    builder.append("withdrawOffAmount", statistics.withdrawOffAmount);
}

// Only time and volume are int64; the index, the two order numbers, the type and the flag are
// int32.
void appendTransactionFields(bson::BSONObjBuilder& builder, const quoter::TransactionData& trade) {
    builder.append("time", wide(trade.time));
    builder.append("price", trade.price);
    builder.append("volume", wide(trade.volume));
    builder.append("amount", trade.amount);
    builder.append("tradeIndex", static_cast<int>(trade.tradeIndex));
    builder.append("buyNo", static_cast<int>(trade.buyNo));
    builder.append("sellNo", static_cast<int>(trade.sellNo));
    builder.append("tradeType", static_cast<int>(trade.tradeType));
    builder.append("tradeFlag", static_cast<int>(trade.tradeFlag));
}

// entrustNo is written as int64, unlike buyNo and sellNo of a trade, so code that compares them
// must allow for both widths.
void appendOrderFields(bson::BSONObjBuilder& builder, const quoter::OrderData& order) {
    builder.append("time", wide(order.time));
    builder.append("price", order.price);
    builder.append("volume", wide(order.volume));
    builder.append("entrustNo", wide(order.entrustNo));
    builder.append("entrustType", static_cast<int>(order.entrustType));
    builder.append("entrustDirection", static_cast<int>(order.entrustDirection));
}

// The record's off side is published as ask here, while levelThousandDocument keeps the off names
// for the same data. The volume keys are askVolume and bidVolume, not the askVol and bidVol of
// appendLevels.
void appendLevelThousandFields(bson::BSONObjBuilder& builder, const quoter::LevelThousandData& depth) {
    builder.append("time", wide(depth.time));
    appendDoubles(builder, "askPrice", depth.offPrice);
    appendInts(builder, "askVolume", depth.offVolume);
    appendDoubles(builder, "bidPrice", depth.bidPrice);
    appendInts(builder, "bidVolume", depth.bidVolume);
    builder.append("price", depth.price);
}

// The volume arrays are as long as the record's vectors. The two level numbers are copied from the
// record, not derived from those lengths.
void appendLevelOrderFields(bson::BSONObjBuilder& builder, const quoter::LevelOrderData& queues) {
    builder.append("time", wide(queues.time));
    builder.append("bidLevelPrice", queues.bidLevelPrice);
    appendInts(builder, "bidLevelVolume", queues.bidLevelVolume);
    builder.append("offerLevelPrice", queues.offerLevelPrice);
    appendInts(builder, "offerLevelVolume", queues.offerLevelVolume);
    builder.append("bidLevelNumber", static_cast<int>(queues.bidLevelNumber));
    builder.append("offLevelNumber", static_cast<int>(queues.offLevelNumber));
}

bson::BSONObj quoteRecordDocument(int metaId, const std::shared_ptr<quoter::QuoterBase>& record) {
    // 512 is only the initial buffer size in bytes; the builder grows when a record with long
    // arrays needs more.
    bson::BSONObjBuilder builder(512);
    if (record) {
        // The id and the class must agree: 3001 with a KLineData gives the bar's fields, but 3001
        // with a record of an unrelated class gives an empty document. A new record kind needs a
        // converter and a case here.
        switch (metaId) {
            case 3000: appendAs(builder, *record, appendTickFields); break;
            case 3001: appendAs(builder, *record, appendKLineFields); break;
            case 1010: appendAs(builder, *record, appendDepthFields); break;
            case 1011: appendAs(builder, *record, appendQuoteAuxFields); break;
            case 1801: appendAs(builder, *record, appendTransactionFields); break;
            case 1802: appendAs(builder, *record, appendOrderFields); break;
            case 1803: appendAs(builder, *record, appendLevelThousandFields); break;
            case 1804: appendAs(builder, *record, appendLevelOrderFields); break;
            default: break;
        }
    }
    // An empty record, an unlisted id and a class mismatch all end here with a valid document
    // without fields, so a caller sees no error and cannot tell the three apart.
    return builder.obj();
}

void appendRecordList(bson::BSONObjBuilder& builder, const std::string& key, const std::vector<bson::BSONObj>& documents) {
    bson::BSONArrayBuilder array(builder.subarrayStart(key));
    // Empty documents are appended too, so element i of the array stays the i-th document of the
    // input; an empty list gives an empty array under the key.
    for (const bson::BSONObj& document : documents) array.append(document);
}

}  // namespace se
