/*
 * Converts double funds and prices into int64 volumes without undefined casts, and compares
 * figures with a tolerance. The main path is wholeLots, which divides, truncates with saturation
 * and then rounds to the lot.
 */
#include "caccountcalculatormgr/CalcNumbers.h"

#include "tradeunit/TradeUnit.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace kdservice {
namespace calc {
namespace {

constexpr double kTolerance = 1e-5;
constexpr int64_t kMaxVolume = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinVolume = std::numeric_limits<int64_t>::min();
// 2^63: the first double above every int64.
constexpr double kTwoTo63 = 9223372036854775808.0;

int64_t saturatingTrunc(double value) {
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= kTwoTo63) return kMaxVolume;
    if (value <= -kTwoTo63) return kMinVolume;
    return static_cast<int64_t>(value);
}

}  // namespace

bool isZero(double value) { return std::fabs(value) <= kTolerance; }

// Neighbouring doubles near DBL_MAX lie far more than 1e-5 apart, so this amounts to an exact
// match; infinity and NaN are not unset.
bool isUnset(double value) { return std::fabs(value - DBL_MAX) <= kTolerance; }

bool isBelowZero(double value) { return value < -kTolerance; }

int64_t requestedOrZero(int64_t volume) { return volume == kMaxVolume ? 0 : volume; }

// The remainder takes the volume's sign: with lot 100, 1250 becomes 1200 and -250 becomes -200.
int64_t roundToLot(int64_t volume, int64_t lot) { return lot > 1 ? volume - volume % lot : volume; }

int64_t wholeLots(double funds, double price, int64_t lot) { return roundToLot(saturatingTrunc(funds / price), lot); }

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Addition overflows only when both operands have the same sign, so the sign of one tells the
    // direction.
    return a > 0 ? kMaxVolume : kMinVolume;
}

int64_t lotSize(const std::string& market, const std::string& code, bool whenRuleApplies) {
    if (whenRuleApplies && !useTradeMinUnit(market, code, std::string(), nullptr)) return 1;
    const int lot = getTradeMinUnit(market, code);
    return lot < 1 ? 1 : lot;
}

}  // namespace calc
}  // namespace kdservice
