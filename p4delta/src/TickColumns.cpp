#include <cmath>
#include <string>
#include <vector>

#include "ColumnValues.h"
#include "NumberedColumns.h"
#include "NumberedEncoders.h"
#include "PriceSteps.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/QuoterAllData.h"

namespace p4delta {
namespace {

constexpr size_t kColumns = 37;
constexpr size_t kStepColumn = 25;  // ten price steps per record, a plain block
constexpr size_t kLevels = 5;
// The columns that hold prices until they are converted to ticks, and figures converted to units
// of the precision.
constexpr size_t kPriceColumns[] = {2, 6, 9, 10, 11, 12, 13, 14, 28, 30, 36};
constexpr size_t kFineColumns[] = {31, 32};

}  // namespace

P4DELTA_WIDE_WHERE_PRESENT bson::BSONObj tickColumns(const quoter::QuoterRecords& records,
                                                     const ColumnOptions& options, EnvelopeEnd end) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const size_t n = countRecords(records);
    NumberedColumns<kColumns> c(n, kStepColumn, 2 * kLevels);
    const double tick = options.priceTick;
    size_t j = 0;
    forEachRecord<quoter::QuoterAllData>(
        records, "quoter::QuoterAllData", [&](const quoter::QuoterAllData& r) {
            // The client reads the tick's volume as 32 bits: the high half is lost here, and the
            // average price is taken over the low half; it is 0 without a volume.
            const int32_t volume32 = low32(r.volume);
            const int64_t average = volume32 <= 0 ? 0 : unitsOf64(r.amount / volume32, tick);
            c[0][j] = secondsOf(r.time);
            c[1][j] = 0;
            c[2][j] = bitsOf(r.lastPrice);
            c[3][j] = volume32;
            c[4][j] = average;
            c[5][j] = r.openInt;
            c[6][j] = bitsOf(r.lastSettlementPrice);
            c[7][j] = r.transactionNum;
            c[8][j] = rounded64(r.pe * 100);
            c[9][j] = bitsOf(r.pe);
            c[10][j] = bitsOf(r.open);
            c[11][j] = bitsOf(r.high);
            c[12][j] = bitsOf(r.low);
            c[13][j] = bitsOf(isUnsetPrice(r.settlementPrice) ? 0.0 : r.settlementPrice);
            c[14][j] = bitsOf(r.lastClose);
            for (size_t k = 0; k < kLevels; ++k) {
                c[15 + 2 * k][j] = r.bidVol[k];
                c[16 + 2 * k][j] = r.askVol[k];
            }
            priceStepDifferences(r.bidPrice, r.bidVol, r.askPrice, r.askVol, r.lastPrice, c.wideSlots(j));
            c[26][j] = millisRemainderOf(r.time);
            // Rounded amount first, then the part the average price does not cover (full volume).
            c[27][j] = saturatingCast<int64_t>(roundHalfAway(r.amount / tick) -
                                               static_cast<double>(average) *
                                                   static_cast<double>(r.volume));
            c[28][j] = bitsOf(r.extra1);
            c[29][j] = r.extra3;
            c[30][j] = bitsOf(r.extra2);
            c[31][j] = bitsOf(r.extra4);
            c[32][j] = bitsOf(r.pe);
            c[33][j] = r.pvolume;
            c[34][j] = r.stockStatus;
            c[35][j] = r.extraVolume;
            c[36][j] = bitsOf(r.extra6);
            ++j;
        });
    // The prices and the price steps in ticks and the two fine figures in units of the precision,
    // column by column.
    for (const size_t k : kPriceColumns) {
        unitsInPlace(c[k].data(), n, tick);
    }
    unitsInPlace(c[kStepColumn].data(), 2 * kLevels * n, tick);
    for (const size_t k : kFineColumns) {
        unitsInPlace(c[k].data(), n, std::pow(10.0, -options.pricePrecision));
    }

    return c.wrap(options, EnvelopeForm::BlocksFirst, end);
}

bson::BSONObj encodeTickColumns(const std::string& /*market*/, const std::string& /*code*/,
                                const quoter::QuoterRecords& records, const ColumnOptions& options) {
    return tickColumns(records, options, EnvelopeEnd::Counts);
}

}  // namespace p4delta
