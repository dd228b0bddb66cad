#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ColumnValues.h"
#include "WideUnits.h"

namespace p4delta {

// The price steps of both sides of a depth snapshot, in ticks, bids then asks into
// steps[0 .. 2 * Levels): level 0 from the last price, each deeper level from the recorded price
// of the level above it, also when that level was empty; a level with neither price nor volume
// gives 0. The difference (above - price for bids, price - above for asks: prices fall with depth
// on the bid side and rise on the ask side) is divided by the tick and then rounded; the two sides
// convert together.
template <size_t Levels>
void priceSteps(const double (&bids)[Levels], const int64_t (&bidVolumes)[Levels], const double (&asks)[Levels],
                const int64_t (&askVolumes)[Levels], double last, double tick, int64_t* steps) {
#ifdef KD_P4DELTA_AVX512
    if (wide::priceSteps(bids, bidVolumes, asks, askVolumes, Levels, last, tick, steps)) {
        return;
    }
#endif
    double differences[2 * Levels];
    int64_t units[2 * Levels];
    for (size_t k = 0; k < Levels; ++k) {
        differences[k] = (k == 0 ? last : bids[k - 1]) - bids[k];
        differences[Levels + k] = asks[k] - (k == 0 ? last : asks[k - 1]);
    }
    unitsOf64(differences, tick, units);
    for (size_t k = 0; k < Levels; ++k) {
        const bool emptyBid = std::fabs(bids[k]) <= 0.00001 && bidVolumes[k] == 0;
        const bool emptyAsk = std::fabs(asks[k]) <= 0.00001 && askVolumes[k] == 0;
        steps[k] = emptyBid ? 0 : units[k];
        steps[Levels + k] = emptyAsk ? 0 : units[Levels + k];
    }
}

}  // namespace p4delta
