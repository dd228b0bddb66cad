#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "ColumnValues.h"
#include "NumberedColumns.h"
#include "NumberedEncoders.h"
#include "PriceSteps.h"
#include "SeriesRecords.h"
#include "WideTarget.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/QuoterAllData.h"

namespace p4delta {
namespace {

constexpr size_t kColumns = 37;
constexpr size_t kStepColumn = 25;  // ten price steps per record, a plain block
constexpr size_t kLevels = 5;

// The encoder built for the wide instructions where the machine has them.
P4DELTA_WIDE_WHERE_PRESENT bson::BSONObj tickColumnsOf(const quoter::QuoterRecords& records,
                                                       const ColumnOptions& options, EnvelopeEnd end) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const size_t n = countRecords(records);
    NumberedColumns<kColumns> c(n, kStepColumn, 2 * kLevels);
    const double tick = options.priceTick;
    const double unit = std::pow(10.0, -options.pricePrecision);
    size_t j = 0;
    forEachRecord<quoter::QuoterAllData>(
        records, "quoter::QuoterAllData", [&](const quoter::QuoterAllData& r) {
            // The client reads the tick's volume as 32 bits: the high half is lost here, and the
            // average price is taken over the low half.
            const int32_t volume32 = low32(r.volume);
            // The prices in ticks, converted together; the average is 0 without a volume.
            const double prices[] = {r.lastPrice, volume32 <= 0 ? 0.0 : r.amount / volume32,
                                     r.lastSettlementPrice, r.pe, r.open, r.high, r.low,
                                     r.settlementPrice, r.lastClose, r.extra1, r.extra2, r.extra6};
            int64_t ticks[std::size(prices)];
            unitsOf64(prices, tick, ticks);
            const double fine[] = {r.extra4, r.pe};
            int64_t units[std::size(fine)];
            unitsOf64(fine, unit, units);
            const int64_t average = ticks[1];
            c[0][j] = secondsOf(r.time);
            c[1][j] = 0;
            c[2][j] = ticks[0];
            c[3][j] = volume32;
            c[4][j] = average;
            c[5][j] = r.openInt;
            c[6][j] = ticks[2];
            c[7][j] = r.transactionNum;
            c[8][j] = rounded64(r.pe * 100);
            c[9][j] = ticks[3];
            c[10][j] = ticks[4];
            c[11][j] = ticks[5];
            c[12][j] = ticks[6];
            c[13][j] = isUnsetPrice(r.settlementPrice) ? 0 : ticks[7];
            c[14][j] = ticks[8];
            for (size_t k = 0; k < kLevels; ++k) {
                c[15 + 2 * k][j] = r.bidVol[k];
                c[16 + 2 * k][j] = r.askVol[k];
            }
            int64_t* steps = c.wideSlots(j);
            priceSteps(r.bidPrice, r.bidVol, r.askPrice, r.askVol, r.lastPrice, tick, steps);
            c[26][j] = millisRemainderOf(r.time);
            // Rounded amount first, then the part the average price does not cover (full volume).
            c[27][j] = saturatingCast<int64_t>(roundHalfAway(r.amount / tick) -
                                               static_cast<double>(average) *
                                                   static_cast<double>(r.volume));
            c[28][j] = ticks[9];
            c[29][j] = r.extra3;
            c[30][j] = ticks[10];
            c[31][j] = units[0];
            c[32][j] = units[1];
            c[33][j] = r.pvolume;
            c[34][j] = r.stockStatus;
            c[35][j] = r.extraVolume;
            c[36][j] = ticks[11];
            ++j;
        });

    return c.wrap(options, EnvelopeForm::BlocksFirst, end);
}

}  // namespace

bson::BSONObj tickColumns(const quoter::QuoterRecords& records, const ColumnOptions& options, EnvelopeEnd end) {
    return tickColumnsOf(records, options, end);
}

bson::BSONObj encodeTickColumns(const std::string& /*market*/, const std::string& /*code*/,
                                const quoter::QuoterRecords& records, const ColumnOptions& options) {
    return tickColumns(records, options, EnvelopeEnd::Counts);
}

}  // namespace p4delta
