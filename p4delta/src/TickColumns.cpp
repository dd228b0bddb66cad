#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "ColumnValues.h"
#include "NumberedColumns.h"
#include "PriceSteps.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/QuoterAllData.h"

namespace p4delta {
namespace {

constexpr size_t kColumns = 37;
constexpr size_t kStepColumn = 25;  // ten price steps per record, a plain block
constexpr size_t kLevels = 5;

}  // namespace

bson::BSONObj encodeTickColumns(const std::string& /*market*/, const std::string& /*code*/,
                                const quoter::QuoterRecords& records,
                                const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const size_t n = countRecords(records);
    NumberedColumns<kColumns> c(n, kStepColumn, 2 * kLevels);
    const double tick = options.priceTick;
    const double unit = std::pow(10.0, -options.pricePrecision);
    forEachRecord<quoter::QuoterAllData>(
        records, "quoter::QuoterAllData", [&](const quoter::QuoterAllData& r) {
            const auto s = c.nextRecord();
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
            s[0] = secondsOf(r.time);
            s[1] = 0;
            s[2] = ticks[0];
            s[3] = volume32;
            s[4] = average;
            s[5] = r.openInt;
            s[6] = ticks[2];
            s[7] = r.transactionNum;
            s[8] = rounded64(r.pe * 100);
            s[9] = ticks[3];
            s[10] = ticks[4];
            s[11] = ticks[5];
            s[12] = ticks[6];
            s[13] = isUnsetPrice(r.settlementPrice) ? 0 : ticks[7];
            s[14] = ticks[8];
            for (size_t k = 0; k < kLevels; ++k) {
                s[15 + 2 * k] = r.bidVol[k];
                s[16 + 2 * k] = r.askVol[k];
            }
            int64_t* steps = s.wide();
            priceSteps(r.bidPrice, r.bidVol, r.askPrice, r.askVol, r.lastPrice, tick, steps);
            s[26] = millisRemainderOf(r.time);
            // Rounded amount first, then the part the average price does not cover (full volume).
            s[27] = saturatingCast<int64_t>(roundHalfAway(r.amount / tick) -
                                               static_cast<double>(average) *
                                                   static_cast<double>(r.volume));
            s[28] = ticks[9];
            s[29] = r.extra3;
            s[30] = ticks[10];
            s[31] = units[0];
            s[32] = units[1];
            s[33] = r.pvolume;
            s[34] = r.stockStatus;
            s[35] = r.extraVolume;
            s[36] = ticks[11];
        });

    return c.wrap(options, EnvelopeForm::BlocksFirst);
}

}  // namespace p4delta
