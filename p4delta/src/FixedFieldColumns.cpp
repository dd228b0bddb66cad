// The fixed-field encoders: records of a time and a fixed set of scalar fields, one value per
// record in every column.
#include <string>

#include "ColumnValues.h"
#include "SizedColumns.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/Kind2016Data.h"
#include "quoter/Kind2017Data.h"
#include "quoter/Kind2018Data.h"
#include "quoter/Kind2020Data.h"
#include "quoter/Kind2026Data.h"
#include "quoter/Kind2032Data.h"
#include "quoter/Kind3010Data.h"
#include "quoter/SgtHgtMoneyFlowInfoData.h"

namespace p4delta {

// Only the time is converted here; the eight integers go out as they are, so neither the price
// tick nor the market and code affect the values.
bson::BSONObj encodeKind2016Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    // Names and row values are paired by position alone, here and in the encoders below: the n-th
    // entry names the n-th value of the row. Adding, removing or moving one means changing both
    // lists together.
    static constexpr ColumnSpec kSpecs[] = {{"G", true}, {"0", true}, {"1", true},
                                            {"2", true}, {"3", true}, {"4", true},
                                            {"5", true}, {"6", true}, {"7", true}};
    return encodeSizedColumns<quoter::Kind2016Data, int64_t>(
        records, "quoter::Kind2016Data", BlockKind::Int64Wide, kSpecs, options,
        [](const quoter::Kind2016Data& r, auto& row) {
            // The time loses its milliseconds: 1234567 becomes 1234, and the remaining 567 is not
            // carried in another column.
            row = {secondsOf(r.time), r.integer1, r.integer2, r.integer3, r.integer4,
                   r.integer5,        r.integer6, r.integer7, r.integer8};
        });
}

// Unlike its neighbours, this encoder writes the time exactly as the record holds it, without
// secondsOf. The decimal becomes a count of 0.0001 steps, so 1.23456 gives 12345.6 and is written
// as 12346.
bson::BSONObj encodeKind2017Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    static constexpr ColumnSpec kSpecs[] = {
        {"G", true}, {"0", true}, {"1", true}, {"2", true}, {"3", true}};
    return encodeSizedColumns<quoter::Kind2017Data, int64_t>(
        records, "quoter::Kind2017Data", BlockKind::Int64Wide, kSpecs, options,
        [](const quoter::Kind2017Data& r, auto& row) {
            // The decimal field has a fixed scale of its own; the price tick does not apply.
            row = {r.time, unitsOf64(r.decimal, 0.0001), r.smallInteger1, r.smallInteger2,
                   r.smallInteger3};
        });
}

// Each price is followed by its own quantity. The prices become whole ticks, 12.34 at a tick of
// 0.01 giving 1234, while the time and the quantities are written unchanged.
bson::BSONObj encodeKind2018Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    static constexpr ColumnSpec kSpecs[] = {
        {"G", true}, {"0", true}, {"1", true}, {"2", true}, {"3", true}};
    return encodeSizedColumns<quoter::Kind2018Data, int64_t>(
        records, "quoter::Kind2018Data", BlockKind::Int64Wide, kSpecs, options,
        [&](const quoter::Kind2018Data& r, auto& row) {
            // An unset price of DBL_MAX does not overflow the conversion: it ends at the largest
            // int64, and a NaN ends at 0.
            row = {r.time, unitsOf64(r.price1, options.priceTick), r.quantity1,
                   unitsOf64(r.price2, options.priceTick), r.quantity2};
        });
}

// All three values are 32 bits wide, and the row type and the block kind both have to say so.
bson::BSONObj encodeKind2020Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    static constexpr ColumnSpec kSpecs[] = {{"G", true}, {"0", true}, {"1", true}};
    return encodeSizedColumns<quoter::Kind2020Data, int32_t>(
        records, "quoter::Kind2020Data", BlockKind::Int32, kSpecs, options,
        [&](const quoter::Kind2020Data& r, auto& row) {
            // The two conversions treat large values differently. Seconds keep their low 32 bits,
            // so 2147483648 turns into -2147483648, whereas a price beyond the range stops at the
            // nearest int32 bound.
            row = {low32(secondsOf(r.time)), unitsOf32(r.price1, options.priceTick),
                   unitsOf32(r.price2, options.priceTick)};
        });
}

// Column "2" carries price3 in full and the other three prices are written as their distance from
// it, which keeps the numbers small when the prices lie close together. With a tick of 0.01 and
// prices 10.05, 9.98, 10.00 and 10.01, columns "0" to "3" hold 5, -2, 1000 and 1.
bson::BSONObj encodeKind2026Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    // The single true flag belongs to the column with the full price, so a change in the row's
    // order has to move the flag too.
    static constexpr ColumnSpec kSpecs[] = {{"G", false}, {"0", false}, {"1", false},
                                            {"2", true},  {"3", false}, {"4", false}};
    return encodeSizedColumns<quoter::Kind2026Data, int32_t>(
        records, "quoter::Kind2026Data", BlockKind::Int32, kSpecs, options,
        [&](const quoter::Kind2026Data& r, auto& row) {
            // Each difference is taken in doubles and rounded once afterwards. If a price and
            // price3 are both DBL_MAX, their difference is 0, while column "2" saturates at the
            // largest int32.
            const double tick = options.priceTick;
            // Column "4" has no source field; it carries 0 for every record, so the client finds
            // one value per record there and the output does not depend on stale memory.
            row = {low32(secondsOf(r.time)), unitsOf32(r.price1 - r.price3, tick),
                   unitsOf32(r.price2 - r.price3, tick), unitsOf32(r.price3, tick),
                   unitsOf32(r.price4 - r.price3, tick), 0};
        });
}

// The time has the full 64 bits, but the price passes through the 32-bit conversion before it is
// widened: at a tick of 0.01, a price of 30000000 would be 3000000000 ticks and is held at
// 2147483647.
bson::BSONObj encodeKind2032Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    static constexpr ColumnSpec kSpecs[] = {{"G", true}, {"0", true}};
    // The block kind is chosen apart from the row type: other encoders here pair the same int64_t
    // row with Int64Wide, so the type alone does not settle it.
    return encodeSizedColumns<quoter::Kind2032Data, int64_t>(
        records, "quoter::Kind2032Data", BlockKind::Int64, kSpecs, options,
        [&](const quoter::Kind2032Data& r, auto& row) {
            row = {secondsOf(r.time), unitsOf32(r.price, options.priceTick)};
        });
}

// The amounts are written as the record holds them, with no tick applied. The seventeen
// one-character names run from "G" through the digits and on to "a" to "f".
bson::BSONObj encodeMoneyFlowColumns(const std::string& /*market*/, const std::string& /*code*/,
                                     const quoter::QuoterRecords& records,
                                     const ColumnOptions& options) {
    // The buy and sell money of both connects come before the flows and balances.
    static constexpr ColumnSpec kSpecs[] = {
        {"G", true}, {"0", true}, {"1", true}, {"2", true}, {"3", true}, {"4", true},
        {"5", true}, {"6", true}, {"7", true}, {"8", true}, {"9", true}, {"a", true},
        {"b", true}, {"c", true}, {"d", true}, {"e", true}, {"f", true}};
    return encodeSizedColumns<quoter::SgtHgtMoneyFlowInfoData, int64_t>(
        records, "quoter::SgtHgtMoneyFlowInfoData", BlockKind::Int64Wide, kSpecs, options,
        [](const quoter::SgtHgtMoneyFlowInfoData& r, auto& row) {
            // Columns "0" to "7" are buy and sell pairs, north before south and hgt before sgt;
            // "8" to "f" repeat that order with net inflow and balance pairs. Swapping two amounts
            // would still compile and only put them under each other's name.
            row = {secondsOf(r.time),     r.hgtNorthBuyMoney,     r.hgtNorthSellMoney,
                   r.hgtSouthBuyMoney,    r.hgtSouthSellMoney,    r.sgtNorthBuyMoney,
                   r.sgtNorthSellMoney,   r.sgtSouthBuyMoney,     r.sgtSouthSellMoney,
                   r.hgtNorthNetInFlow,   r.hgtNorthBalanceByDay, r.hgtSouthNetInFlow,
                   r.hgtSouthBalanceByDay, r.sgtNorthNetInFlow,   r.sgtNorthBalanceByDay,
                   r.sgtSouthNetInFlow,   r.sgtSouthBalanceByDay};
        });
}

// The price is limited to the int32 range as in the two-column encoder above, while the integers
// after it keep their values. Time and price have the true flag and the three integers the false
// one, so the flags follow the kind of field.
bson::BSONObj encodeKind3010Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    static constexpr ColumnSpec kSpecs[] = {
        {"G", true}, {"0", true}, {"1", false}, {"2", false}, {"3", false}};
    return encodeSizedColumns<quoter::Kind3010Data, int64_t>(
        records, "quoter::Kind3010Data", BlockKind::Int64, kSpecs, options,
        [&](const quoter::Kind3010Data& r, auto& row) {
            row = {secondsOf(r.time), unitsOf32(r.price, options.priceTick), r.integer1,
                   r.integer2, r.smallInteger};
        });
}

}  // namespace p4delta
