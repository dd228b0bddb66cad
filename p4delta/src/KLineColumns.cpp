#include <array>
#include <string>
#include <vector>

#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "ColumnValues.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/KLineData.h"

namespace p4delta {
namespace {

constexpr size_t kColumns = 13;
constexpr size_t kShapeColumn = 3;  // open, high and close above the low, a plain block

int64_t rounded(double x) { return saturatingCast<int64_t>(roundHalfAway(x)); }

}  // namespace

bson::BSONObj encodeKLineColumns(const std::string& /*market*/, const std::string& /*code*/,
                                 const quoter::QuoterRecords& records,
                                 const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const size_t n = countRecords(records);
    std::array<std::vector<int64_t>, kColumns> c;
    for (size_t k = 0; k < kColumns; ++k) {
        c[k].resize(k == kShapeColumn ? 3 * n : n);
    }
    const double tick = options.priceTick;
    size_t j = 0;
    forEachRecord<quoter::KLineData>(records, "quoter::KLineData", [&](const quoter::KLineData& r) {
        const double volume = static_cast<double>(r.volume);
        const int64_t average = r.volume == 0 ? 0 : unitsOf64(r.amount / volume, tick);
        c[0][j] = secondsOf(r.time);
        c[1][j] = 0;
        c[2][j] = unitsOf64(r.low, tick);
        c[kShapeColumn][3 * j] = unitsOf64(r.open - r.low, tick);
        c[kShapeColumn][3 * j + 1] = unitsOf64(r.high - r.low, tick);
        c[kShapeColumn][3 * j + 2] = unitsOf64(r.close - r.low, tick);
        c[4][j] = rounded(volume);
        c[5][j] = average;
        c[6][j] = rounded(static_cast<double>(r.openInterest));
        c[7][j] = unitsOf64(r.settlementPrice, tick);
        // The part of the amount the average price does not cover, rounded as a whole.
        c[8][j] =
            r.volume == 0 ? 0 : rounded(r.amount / tick - static_cast<double>(average) * volume);
        c[9][j] = unitsOf64(r.preClose - r.low, tick);
        c[10][j] = r.suspendFlag;
        c[11][j] = unitsOf64(r.extra1, tick);
        c[12][j] = unitsOf64(r.extra2, tick);
        ++j;
    });

    bson::BSONObjBuilder inner(initialDocumentSize(n * (kColumns + 2)));
    inner.append("L", static_cast<int>(n));
    ColumnBlockWriter blocks;
    for (size_t k = 0; k < kColumns; ++k) {
        blocks.int64Block(inner, std::to_string(k), c[k], k != kShapeColumn);
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

}  // namespace p4delta
