#pragma once
// The number rules of the orderable-volume calculations. A figure within 1e-5 of zero counts as
// zero, one within 1e-5 of DBL_MAX as unset; an unset volume is the largest int64.
#include <cstdint>
#include <string>

namespace kdservice {
namespace calc {

bool isZero(double value);
bool isUnset(double value);
// Below zero beyond the tolerance of isZero.
bool isBelowZero(double value);

// The requested volume as the answer of a failed calculation: an unset volume answers 0, since a
// caller that skips the message would read the largest int64 as unlimited.
int64_t requestedOrZero(int64_t volume);

// The volume funds buy at the price: the quotient truncated toward zero, saturated into int64
// (so DBL_MAX and infinities stay defined; a quotient that is not a number is 0), then rounded
// down in magnitude to a multiple of the lot. A lot below 1 counts as 1.
int64_t wholeLots(double funds, double price, int64_t lot);
// The volume rounded down in magnitude to a multiple of the lot; a lot below 1 counts as 1.
int64_t roundToLot(int64_t volume, int64_t lot);
// The sum, saturated into int64.
int64_t saturatingAdd(int64_t a, int64_t b);

// The lot size of the instrument (getTradeMinUnit); with `whenRuleApplies`, 1 for an instrument
// that the lot rule exempts (useTradeMinUnit). Never below 1.
int64_t lotSize(const std::string& market, const std::string& code, bool whenRuleApplies = false);

}  // namespace calc
}  // namespace kdservice
