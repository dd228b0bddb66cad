#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ColumnValues.h"
#include "NumberedColumns.h"
#include "PriceSteps.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/QuoterDepthData.h"

namespace p4delta {
namespace {

constexpr size_t kColumns = 47;
constexpr size_t kStepColumn = 35;  // ten bid and ten ask steps per record, a plain block
constexpr size_t kLevels = 10;

}  // namespace

bson::BSONObj encodeDepthQuoteColumns(const std::string& /*market*/, const std::string& /*code*/,
                                      const quoter::QuoterRecords& records,
                                      const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const size_t n = countRecords(records);
    NumberedColumns<kColumns> c(n, kStepColumn, 2 * kLevels);
    const double tick = options.priceTick;
    const double unit = std::pow(10.0, -options.pricePrecision);
    forEachRecord<quoter::QuoterDepthData>(
        records, "quoter::QuoterDepthData", [&](const quoter::QuoterDepthData& r) {
            const auto s = c.nextRecord();
            // The client reads this volume as 32 bits: the high half is lost here, and the
            // average price is taken over the low half. Column 39 carries the rest of the amount
            // over the full volume.
            const int32_t volume32 = low32(r.volume);
            const int64_t average = volume32 > 0 ? unitsOf64(r.amount / volume32, tick) : 0;
            const auto covered = static_cast<int64_t>(static_cast<uint64_t>(average) *
                                                      static_cast<uint64_t>(r.volume));
            s[0] = secondsOf(r.time);
            s[1] = 0;
            s[2] = unitsOf64(r.lastPrice, tick);
            s[3] = volume32;
            s[4] = average;
            s[5] = r.openInt;
            s[6] = unitsOf64(r.lastSettlementPrice, tick);
            s[7] = r.transactionNum;
            s[8] = rounded64(r.pe * 100);
            s[9] = unitsOf64(r.pe, tick);
            s[10] = unitsOf64(r.open, tick);
            s[11] = unitsOf64(r.high, tick);
            s[12] = unitsOf64(r.low, tick);
            s[13] = unitsOf64(r.settlementPrice, tick);
            s[14] = unitsOf64(r.lastClose, tick);
            for (size_t k = 0; k < kLevels; ++k) {
                s[15 + 2 * k] = r.bidVol[k];
                s[16 + 2 * k] = r.askVol[k];
            }
            int64_t* steps = s.wide();
            priceSteps(r.bidPrice, r.bidVol, r.askPrice, r.askVol, r.lastPrice, tick, steps);
            s[36] = r.stockStatus;
            // pvolume in two halves: the low one unsigned, the high one signed, so that
            // high * 2^32 + low gives the 64-bit value back.
            s[37] = static_cast<uint32_t>(r.pvolume);
            s[38] = r.pvolume >> 32;
            s[39] = saturatingCast<int64_t>(roundHalfAway(r.amount / tick) -
                                               static_cast<double>(covered));
            s[40] = unitsOf64(r.extra1, tick);
            s[41] = r.extra3;
            s[42] = unitsOf64(r.extra2, tick);
            s[43] = unitsOf64(r.extra4, unit);
            s[44] = unitsOf64(r.pe, unit);
            s[45] = r.extraVolume;
            s[46] = unitsOf64(r.extra5, tick);
        });

    // This kind is always zlib-compressed, whatever compressType says; "T" still reports it.
    return c.wrap(options, EnvelopeForm::ZlibBlocksFirst);
}

}  // namespace p4delta
