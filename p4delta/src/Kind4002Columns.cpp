/*
 * Encodes buy/sell records through ten fixed columns. A table of names, types and scales creates
 * the columns, one pass over the records appends one value to each of them, and the columns are
 * then written as objects under "D" and wrapped. As every record feeds all ten, the columns stay
 * equally long and position j belongs to the same record throughout.
 */
#include <iterator>
#include <string>
#include <vector>

#include "CodecLog.h"
#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "ColumnValues.h"
#include "SeriesRecords.h"
#include "p4delta/CP4FieldData.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/BuySellData.h"

namespace p4delta {

// The container layout with ten fixed columns, in name order. Integer fields travel as their low
// 32 bits; the volumes are scaled by 1000 on the stock markets.
bson::BSONObj encodeKind4002Columns(const std::string& market, const std::string& code,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    const double volumeScale = market == "SH" || market == "SZ" ? 1000 : 1;
    struct Spec {
        const char* name;
        int32_t type;
        double scale;
    };
    // The row order matters twice: it is the order of the output, and the fill below addresses the
    // columns by position, so columns[9] is "G". A row inserted or moved here needs the same
    // change there.
    const Spec specs[] = {
        {"0", COLUMN_INT64, volumeScale}, {"1", COLUMN_INT64, volumeScale},
        {"2", COLUMN_INT64, 1},           {"3", COLUMN_DOUBLE, 0.01},
        {"4", COLUMN_INT64, 1},           {"5", COLUMN_DOUBLE, 0.01},
        {"6", COLUMN_INT32, 1},           {"7", COLUMN_INT64, 1},
        {"8", COLUMN_INT64, 1},           {"G", COLUMN_INT64, 1000},
    };
    std::vector<CP4FieldData> columns;
    columns.reserve(std::size(specs));
    const size_t n = countRecords(records);
    for (const Spec& spec : specs) {
        columns.emplace_back(spec.name, spec.type);
        columns.back().setScale(spec.scale);
        columns.back().reserve(n);
    }
    forEachRecord<quoter::BuySellData>(
        records, "quoter::BuySellData", [&](const quoter::BuySellData& r) {
            columns[0].appendNumber(static_cast<double>(r.buyVolume));
            columns[1].appendNumber(static_cast<double>(r.sellVolume));
            // Only the low half survives: 4294967301, which is 2^32 + 5, is appended as 5.
            columns[2].appendValue(low32(r.integer1));
            columns[3].appendNumber(r.decimal1);
            columns[4].appendValue(low32(r.integer2));
            columns[5].appendNumber(r.decimal2);
            columns[6].appendValue(low32(r.integer5));
            columns[7].appendValue(low32(r.integer3));
            columns[8].appendValue(low32(r.integer4));
            // The time is reduced to seconds first and cut to 32 bits after that; the other order
            // would give a different number.
            columns[9].appendValue(low32(secondsOf(r.time)));
        });

    bson::BSONObjBuilder inner(initialDocumentSize(n * std::size(specs)));
    {
        // The array builder must be gone before inner.done(), hence the scope.
        ColumnBlockWriter blocks;
        bson::BSONArrayBuilder objects(inner.subarrayStart("D"));
        for (const CP4FieldData& column : columns) {
            column.appendColumnObject(objects, blocks);
            warnIfSaturated(column, 4002, market, code);
        }
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::Container);
}

}  // namespace p4delta
