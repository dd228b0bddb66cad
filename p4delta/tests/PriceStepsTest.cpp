// The price steps of a depth snapshot, several levels at a time and converted in place, against the
// steps taken level by level: the difference to the level above, its units of the tick rounded half
// away from zero, and 0 for a level with neither price nor volume.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "PriceSteps.h"

namespace p4delta {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

template <size_t Levels>
struct Book {
    double bids[Levels] = {};
    int64_t bidVolumes[Levels] = {};
    double asks[Levels] = {};
    int64_t askVolumes[Levels] = {};
    double last = 0;
};

template <size_t Levels>
void expectStepsOneByOne(const Book<Levels>& book, double tick) {
    int64_t steps[2 * Levels];
    priceStepDifferences(book.bids, book.bidVolumes, book.asks, book.askVolumes, book.last, steps);
    unitsInPlace(steps, 2 * Levels, tick);
    for (size_t k = 0; k < Levels; ++k) {
        const double bidAbove = k == 0 ? book.last : book.bids[k - 1];
        const double askAbove = k == 0 ? book.last : book.asks[k - 1];
        const bool emptyBid = std::fabs(book.bids[k]) <= 0.00001 && book.bidVolumes[k] == 0;
        const bool emptyAsk = std::fabs(book.asks[k]) <= 0.00001 && book.askVolumes[k] == 0;
        EXPECT_EQ(emptyBid ? 0 : unitsOf64(bidAbove - book.bids[k], tick), steps[k])
            << "bid level " << k << " of " << Levels << ", tick " << tick;
        EXPECT_EQ(emptyAsk ? 0 : unitsOf64(book.asks[k] - askAbove, tick), steps[Levels + k])
            << "ask level " << k << " of " << Levels << ", tick " << tick;
    }
}

// Books whose levels lie a whole number of ticks or half a tick apart, give or take an ulp (where
// a quotient by the reciprocal could round to the other unit), some levels empty or with a volume
// but no price.
template <size_t Levels>
void checkRandomBooks(double tick) {
    std::mt19937_64 rng(5);
    std::uniform_int_distribution<int> gap(0, 6);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int n = 0; n < 400; ++n) {
        Book<Levels> book;
        book.last = 1234 * tick;
        double bid = book.last, ask = book.last;
        for (size_t k = 0; k < Levels; ++k) {
            const double half = kind(rng) < 5 ? 0.5 : 0.0;
            bid -= (gap(rng) + half) * tick;
            ask += (gap(rng) + half) * tick;
            book.bids[k] = std::nextafter(bid, kind(rng) < 5 ? -kInf : kInf);
            book.asks[k] = std::nextafter(ask, kind(rng) < 5 ? -kInf : kInf);
            book.bidVolumes[k] = book.askVolumes[k] = 100 * (k + 1);
            switch (kind(rng)) {
                case 0: book.bids[k] = 0, book.bidVolumes[k] = 0; break;  // an empty level
                case 1: book.asks[k] = 0; break;                          // a volume without price
                case 2: book.asks[k] = 0.000001, book.askVolumes[k] = 0; break;
                default: break;
            }
        }
        expectStepsOneByOne(book, tick);
    }
}

template <size_t Levels>
void checkSpecialPrices(double tick) {
    const double specials[] = {NAN, kInf, -kInf, DBL_MAX, -DBL_MAX, 1e300, 0.00001, -0.00001, 0.0};
    for (const double special : specials) {
        for (size_t at = 0; at < Levels; ++at) {
            Book<Levels> book;
            book.last = 10.0;
            for (size_t k = 0; k < Levels; ++k) {
                book.bids[k] = 10.0 - 0.01 * (k + 1);
                book.asks[k] = 10.0 + 0.01 * (k + 1);
            }
            book.bids[at] = book.asks[at] = special;
            expectStepsOneByOne(book, tick);
            book.last = special;
            expectStepsOneByOne(book, tick);
        }
    }
}

TEST(PriceSteps, FiveLevelsMatchOneByOne) {
    for (const double tick : {0.01, 0.001, 0.2, 1.0 / 3}) {
        checkRandomBooks<5>(tick);
        checkSpecialPrices<5>(tick);
    }
}

TEST(PriceSteps, TenLevelsMatchOneByOne) {
    for (const double tick : {0.01, 0.005, 2.5}) {
        checkRandomBooks<10>(tick);
        checkSpecialPrices<10>(tick);
    }
}

// A tick whose reciprocal is no normal double, or none at all, goes level by level.
TEST(PriceSteps, TicksWithoutAReciprocalMatchOneByOne) {
    for (const double tick : {1e-310, 1e305, 0.0, -0.01, static_cast<double>(NAN)}) {
        checkSpecialPrices<5>(tick);
        checkSpecialPrices<10>(tick);
    }
}

}  // namespace
}  // namespace p4delta
