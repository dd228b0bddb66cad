#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ColumnValues.h"
#include "NumberedColumns.h"
#include "NumberedEncoders.h"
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

P4DELTA_WIDE_WHERE_PRESENT bson::BSONObj depthQuoteColumns(const quoter::QuoterRecords& records,
                                                           const ColumnOptions& options, EnvelopeEnd end) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const size_t n = countRecords(records);
    NumberedColumns<kColumns> c(n, kStepColumn, 2 * kLevels);
    const double tick = options.priceTick;
    const double unit = std::pow(10.0, -options.pricePrecision);
    size_t j = 0;
    forEachRecord<quoter::QuoterDepthData>(
        records, "quoter::QuoterDepthData", [&](const quoter::QuoterDepthData& r) {
            // The client reads this volume as 32 bits: the high half is lost here, and the
            // average price is taken over the low half. Column 39 carries the rest of the amount
            // over the full volume.
            const int32_t volume32 = low32(r.volume);
            const int64_t average = volume32 > 0 ? unitsOf64(r.amount / volume32, tick) : 0;
            const auto covered = static_cast<int64_t>(static_cast<uint64_t>(average) *
                                                      static_cast<uint64_t>(r.volume));
            c[0][j] = secondsOf(r.time);
            c[1][j] = 0;
            c[2][j] = unitsOf64(r.lastPrice, tick);
            c[3][j] = volume32;
            c[4][j] = average;
            c[5][j] = r.openInt;
            c[6][j] = unitsOf64(r.lastSettlementPrice, tick);
            c[7][j] = r.transactionNum;
            c[8][j] = rounded64(r.pe * 100);
            c[9][j] = unitsOf64(r.pe, tick);
            c[10][j] = unitsOf64(r.open, tick);
            c[11][j] = unitsOf64(r.high, tick);
            c[12][j] = unitsOf64(r.low, tick);
            c[13][j] = unitsOf64(r.settlementPrice, tick);
            c[14][j] = unitsOf64(r.lastClose, tick);
            for (size_t k = 0; k < kLevels; ++k) {
                c[15 + 2 * k][j] = r.bidVol[k];
                c[16 + 2 * k][j] = r.askVol[k];
            }
            priceStepDifferences(r.bidPrice, r.bidVol, r.askPrice, r.askVol, r.lastPrice, c.wideSlots(j));
            c[36][j] = r.stockStatus;
            // pvolume in two halves: the low one unsigned, the high one signed, so that
            // high * 2^32 + low gives the 64-bit value back.
            c[37][j] = static_cast<uint32_t>(r.pvolume);
            c[38][j] = r.pvolume >> 32;
            c[39][j] = saturatingCast<int64_t>(roundHalfAway(r.amount / tick) -
                                               static_cast<double>(covered));
            c[40][j] = unitsOf64(r.extra1, tick);
            c[41][j] = r.extra3;
            c[42][j] = unitsOf64(r.extra2, tick);
            c[43][j] = unitsOf64(r.extra4, unit);
            c[44][j] = unitsOf64(r.pe, unit);
            c[45][j] = r.extraVolume;
            c[46][j] = unitsOf64(r.extra5, tick);
            ++j;
        });

    unitsInPlace(c[kStepColumn].data(), 2 * kLevels * n, tick);  // the price steps in ticks
    // This kind is always zlib-compressed, whatever compressType says; "T" still reports it.
    return c.wrap(options, EnvelopeForm::ZlibBlocksFirst, end);
}

bson::BSONObj encodeDepthQuoteColumns(const std::string& /*market*/, const std::string& /*code*/,
                                      const quoter::QuoterRecords& records, const ColumnOptions& options) {
    return depthQuoteColumns(records, options, EnvelopeEnd::Counts);
}

}  // namespace p4delta
