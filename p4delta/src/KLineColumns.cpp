/*
 * Encodes K-line records as thirteen numbered int64 columns, filled in a single pass and then
 * wrapped. Prices become counts of the price tick, and open, high, close and previous close are
 * taken relative to the low. The public encoder is the same routine with the envelope end fixed to
 * Counts.
 */
#include <string>
#include <vector>

#include "ColumnValues.h"
#include "NumberedColumns.h"
#include "NumberedEncoders.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/KLineData.h"

namespace p4delta {
namespace {

constexpr size_t kColumns = 13;
constexpr size_t kShapeColumn = 3;  // open, high and close above the low, a plain block

}  // namespace

P4DELTA_WIDE_WHERE_PRESENT bson::BSONObj klineColumns(const quoter::QuoterRecords& records,
                                                      const ColumnOptions& options, EnvelopeEnd end) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const size_t n = countRecords(records);
    NumberedColumns<kColumns> c(n, kShapeColumn, 3);
    const double tick = options.priceTick;
    size_t j = 0;
    forEachRecord<quoter::KLineData>(records, "quoter::KLineData", [&](const quoter::KLineData& r) {
        const double volume = static_cast<double>(r.volume);
        // With no volume there is nothing to divide by, so average and remainder are both 0.
        // Otherwise, with tick 0.25, amount 3001 and volume 300, the average is 40 ticks; the
        // amount is 12004 ticks, 40 * 300 covers 12000, and c[8] keeps the remaining 4.
        const int64_t average = r.volume == 0 ? 0 : unitsOf64(r.amount / volume, tick);
        c[0][j] = secondsOf(r.time);
        // Written although constant, because the reused buffer may still hold values of an earlier
        // series.
        c[1][j] = 0;
        c[2][j] = unitsOf64(r.low, tick);
        int64_t* shape = c.wideSlots(j);
        // With tick 0.25, low 10, open 10.5, high 11 and close 10.25 the three slots are 2, 4 and
        // 1.
        shape[0] = unitsOf64(r.open - r.low, tick);
        shape[1] = unitsOf64(r.high - r.low, tick);
        shape[2] = unitsOf64(r.close - r.low, tick);
        c[4][j] = rounded64(volume);
        c[5][j] = average;
        c[6][j] = rounded64(static_cast<double>(r.openInterest));
        c[7][j] = unitsOf64(r.settlementPrice, tick);
        // The part of the amount the average price does not cover, rounded as a whole.
        c[8][j] =
            r.volume == 0 ? 0 : rounded64(r.amount / tick - static_cast<double>(average) * volume);
        // Negative when the previous close lies below the low.
        c[9][j] = unitsOf64(r.preClose - r.low, tick);
        c[10][j] = r.suspendFlag;
        c[11][j] = unitsOf64(r.extra1, tick);
        c[12][j] = unitsOf64(r.extra2, tick);
        ++j;
    });

    return c.wrap(options, EnvelopeForm::BlocksFirst, end);
}

bson::BSONObj encodeKLineColumns(const std::string& /*market*/, const std::string& /*code*/,
                                 const quoter::QuoterRecords& records, const ColumnOptions& options) {
    return klineColumns(records, options, EnvelopeEnd::Counts);
}

}  // namespace p4delta
