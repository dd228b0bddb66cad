// The tick-by-tick level-2 encoders: trades (1801), orders (1802) and the 1812 orders. Each
// writes a time column, the price in ticks, the coded volume and the record's integer fields.
#include <string>

#include "CodecLog.h"
#include "ColumnValues.h"
#include "SizedColumns.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/Kind1812Data.h"
#include "quoter/OrderData.h"
#include "quoter/TransactionData.h"

namespace p4delta {

// The specs and the row built in the callback are matched by position: the third value, the coded
// volume, belongs to the third key, "1". Adding, removing or moving a column means changing both
// lists alike, since the values carry no key of their own.
bson::BSONObj encodeTransactionColumns(const std::string& market, const std::string& code,
                                       const quoter::QuoterRecords& records,
                                       const ColumnOptions& options) {
    // "6" comes before "5", and there is no "2": the amount is not sent.
    static constexpr ColumnSpec kSpecs[] = {{"G", true},  {"0", true},  {"1", false},
                                            {"3", true},  {"4", true},  {"6", false},
                                            {"5", false}, {"7", true},  {"MS", true},
                                            {"Q", true}};
    // Counted by the callback while the records are encoded, so the total is final only once
    // encodeSizedColumns has returned; the warning has to come after it.
    int64_t negative = 0;
    bson::BSONObj result = encodeSizedColumns<quoter::TransactionData, int64_t>(
        records, "quoter::TransactionData", BlockKind::Int64, kSpecs, options,
        [&](const quoter::TransactionData& r, auto& row) {
            negative += r.volume < 0 ? 1 : 0;
            // The time is split over two columns, whole seconds in "G" and the remaining
            // milliseconds in "MS"; both are needed to get the record's time back. The price goes
            // through unitsOf32 here, whereas both order encoders use unitsOf64.
            row = {secondsOf(r.time),
                   unitsOf32(r.price, options.priceTick),
                   codedVolume(r.volume),
                   r.buyNo,
                   r.sellNo,
                   r.tradeType,
                   r.tradeFlag,
                   r.tradeIndex,
                   millisRemainderOf(r.time),
                   r.extraInteger};
        });
    // The warning does not alter the result: records with negative volumes are encoded with the
    // others.
    warnIfNegativeVolumes(negative, 1801, market, code);
    return result;
}

// Works like the trade encoder with eight columns, but the keys mean other fields: "2" holds the
// order number here, and "3" and "4" hold type and direction instead of the two order numbers of a
// trade.
bson::BSONObj encodeOrderColumns(const std::string& market, const std::string& code,
                                 const quoter::QuoterRecords& records,
                                 const ColumnOptions& options) {
    static constexpr ColumnSpec kSpecs[] = {{"G", true},  {"0", true},  {"1", false},
                                            {"2", true},  {"3", false}, {"4", false},
                                            {"MS", true}, {"Q", true}};
    int64_t negative = 0;
    bson::BSONObj result = encodeSizedColumns<quoter::OrderData, int64_t>(
        records, "quoter::OrderData", BlockKind::Int64, kSpecs, options,
        [&](const quoter::OrderData& r, auto& row) {
            negative += r.volume < 0 ? 1 : 0;
            row = {secondsOf(r.time),
                   unitsOf64(r.price, options.priceTick),
                   codedVolume(r.volume),
                   r.entrustNo,
                   r.entrustType,
                   r.entrustDirection,
                   millisRemainderOf(r.time),
                   r.extraInteger};
        });
    warnIfNegativeVolumes(negative, 1802, market, code);
    return result;
}

bson::BSONObj encodeKind1812Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    // The time stays in milliseconds: no "MS".
    static constexpr ColumnSpec kSpecs[] = {{"G", true},  {"0", true},  {"1", false},
                                            {"2", true},  {"3", false}, {"4", false},
                                            {"Q", true},  {"t", true}};
    // Starts at 0 on each call, so the warning concerns this series alone.
    int64_t negative = 0;
    bson::BSONObj result = encodeSizedColumns<quoter::Kind1812Data, int64_t>(
        records, "quoter::Kind1812Data", BlockKind::Int64, kSpecs, options,
        [&](const quoter::Kind1812Data& r, auto& row) {
            negative += r.volume < 0 ? 1 : 0;
            // The time fills "G" undivided. The two extra integers come last, under "Q" and "t" in
            // that order, and swapping them would exchange the columns without any error.
            row = {r.time,
                   unitsOf64(r.price, options.priceTick),
                   codedVolume(r.volume),
                   r.entrustNo,
                   r.entrustType,
                   r.entrustDirection,
                   r.extraInteger,
                   r.extraInteger2};
        });
    warnIfNegativeVolumes(negative, 1812, market, code);
    return result;
}

}  // namespace p4delta
