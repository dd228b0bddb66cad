#include <string>
#include <vector>

#include "ColumnValues.h"
#include "NumberedColumns.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/KLineData.h"

namespace p4delta {
namespace {

constexpr size_t kColumns = 13;
constexpr size_t kShapeColumn = 3;  // open, high and close above the low, a plain block

}  // namespace

bson::BSONObj encodeKLineColumns(const std::string& /*market*/, const std::string& /*code*/,
                                 const quoter::QuoterRecords& records,
                                 const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const size_t n = countRecords(records);
    NumberedColumns<kColumns> c(n, kShapeColumn, 3);
    const double tick = options.priceTick;
    forEachRecord<quoter::KLineData>(records, "quoter::KLineData", [&](const quoter::KLineData& r) {
        const auto s = c.nextRecord();
        const double volume = static_cast<double>(r.volume);
        const int64_t average = r.volume == 0 ? 0 : unitsOf64(r.amount / volume, tick);
        s[0] = secondsOf(r.time);
        s[1] = 0;
        s[2] = unitsOf64(r.low, tick);
        int64_t* shape = s.wide();
        shape[0] = unitsOf64(r.open - r.low, tick);
        shape[1] = unitsOf64(r.high - r.low, tick);
        shape[2] = unitsOf64(r.close - r.low, tick);
        s[4] = rounded64(volume);
        s[5] = average;
        s[6] = rounded64(static_cast<double>(r.openInterest));
        s[7] = unitsOf64(r.settlementPrice, tick);
        // The part of the amount the average price does not cover, rounded as a whole.
        s[8] =
            r.volume == 0 ? 0 : rounded64(r.amount / tick - static_cast<double>(average) * volume);
        s[9] = unitsOf64(r.preClose - r.low, tick);
        s[10] = r.suspendFlag;
        s[11] = unitsOf64(r.extra1, tick);
        s[12] = unitsOf64(r.extra2, tick);
    });

    return c.wrap(options, EnvelopeForm::BlocksFirst);
}

}  // namespace p4delta
