#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ColumnValues.h"
#include "WideUnits.h"

namespace p4delta {

// The price steps of both sides of a depth snapshot, bids then asks into slots[0 .. 2 * Levels),
// as differences of prices: level 0 from the last price, each deeper level from the recorded price
// of the level above it, also when that level was empty; a level with neither price nor volume
// gives 0. The difference is above - price for bids, price - above for asks (prices fall with
// depth on the bid side and rise on the ask side). The slots hold the doubles (as bitsOf writes
// them): unitsInPlace by the tick, over the whole column of a series at once, gives the steps.
template <size_t Levels>
void priceStepDifferences(const double (&bids)[Levels], const int64_t (&bidVolumes)[Levels],
                          const double (&asks)[Levels], const int64_t (&askVolumes)[Levels], double last,
                          int64_t* slots) {
#ifdef KD_P4DELTA_AVX512
    wide::priceStepDifferences(bids, bidVolumes, asks, askVolumes, Levels, last, slots);
#else
    for (size_t k = 0; k < Levels; ++k) {
        const bool emptyBid = std::fabs(bids[k]) <= 0.00001 && bidVolumes[k] == 0;
        const bool emptyAsk = std::fabs(asks[k]) <= 0.00001 && askVolumes[k] == 0;
        slots[k] = bitsOf(emptyBid ? 0.0 : (k == 0 ? last : bids[k - 1]) - bids[k]);
        slots[Levels + k] = bitsOf(emptyAsk ? 0.0 : asks[k] - (k == 0 ? last : asks[k - 1]));
    }
#endif
}

}  // namespace p4delta
