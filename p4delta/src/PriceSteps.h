#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ColumnValues.h"

namespace p4delta {

// The price steps of one side of a depth snapshot, in ticks: level 0 from the last price, each
// deeper level from the recorded price of the level above it, also when that level was empty; a
// level with neither price nor volume gives 0. The difference is divided by the tick and then
// rounded. `sign` is +1 for bids (prices fall with depth) and -1 for asks.
template <size_t Levels>
void priceSteps(const double (&prices)[Levels], const int64_t (&volumes)[Levels], double last,
                double sign, double tick, int64_t* steps) {
    double differences[Levels];
    int64_t units[Levels];
    for (size_t k = 0; k < Levels; ++k) {
        const double above = k == 0 ? last : prices[k - 1];
        differences[k] = sign * (above - prices[k]);
    }
    unitsOf64(differences, tick, units);
    for (size_t k = 0; k < Levels; ++k) {
        const bool empty = std::fabs(prices[k]) <= 0.00001 && volumes[k] == 0;
        steps[k] = empty ? 0 : units[k];
    }
}

}  // namespace p4delta
