/*
 * Turns a series of average bid and offer prices with their total quantities into five delta-coded
 * int64 columns, one value per record, leaving the walk, SIZE and envelope to encodeSizedColumns.
 */
#include <string>

#include "ColumnValues.h"
#include "SizedColumns.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/QuoteAux.h"

namespace p4delta {

bson::BSONObj encodeQuoteAuxColumns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    static constexpr ColumnSpec kSpecs[] = {
        {"G", true}, {"0", true}, {"1", true}, {"2", true}, {"3", true}};
    return encodeSizedColumns<quoter::QuoteAux, int64_t>(
        records, "quoter::QuoteAux", BlockKind::Int64, kSpecs, options,
        [&](const quoter::QuoteAux& r, auto& row) {
            // Values stand in the order of kSpecs: position alone ties each to its key.
            row = {secondsOf(r.time), unitsOf32(r.avgBidPrice, options.priceTick),
                   r.totalBidQuantity, unitsOf32(r.avgOffPrice, options.priceTick),
                   r.totalOffQuantity};
        });
}

}  // namespace p4delta
