/*
 * Prices options with the Black-Scholes-Merton closed form and recovers a volatility from a price
 * by bisection. The four calc methods fix the call or put flag and forward to price or
 * impliedVolatility, which calls price for each trial volatility, so both directions share one
 * formula and one measure of time. Inputs without an answer return a quiet NaN, so callers must
 * test with isnan.
 */
#include "lotsizer_full/GreekAndOptionsCalculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kdservice {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kDaysPerYear = 365.0;
constexpr double kWidestVolatility = 100.0;
constexpr double kPriceTolerance = 1e-10;

// erfc keeps its precision far in the left tail, where 1 + erf would cancel to zero.
double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double price(bool call, double S, double K, double days, double seconds, double r, double volatility) {
    const double years = (days + seconds / kSecondsPerDay) / kDaysPerYear;
    // The negated comparisons also reject NaN, which fails every ordered comparison.
    if (!(S > 0) || !(K > 0) || !(volatility >= 0) || !(years >= 0)) return std::numeric_limits<double>::quiet_NaN();
    const double discountedK = K * std::exp(-r * years);
    const double spread = volatility * std::sqrt(years);
    // At expiry or at zero volatility d1 would divide by zero, so the discounted intrinsic value
    // is returned.
    if (spread <= 0) return call ? std::max(S - discountedK, 0.0) : std::max(discountedK - S, 0.0);
    const double d1 = (std::log(S / K) + (r + 0.5 * volatility * volatility) * years) / spread;
    const double d2 = d1 - spread;
    return call ? S * normalCdf(d1) - discountedK * normalCdf(d2) : discountedK * normalCdf(-d2) - S * normalCdf(-d1);
}

// The price rises with volatility, so bisection finds the one volatility that gives target.
double impliedVolatility(bool call, double S, double K, double days, double seconds, double r, double target,
                         double maxVolatility) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(target)) return nan;
    double low = 0.0;
    double high = std::max(maxVolatility, 1e-3);
    const double atLow = price(call, S, K, days, seconds, r, low);
    if (std::isnan(atLow) || target < atLow - kPriceTolerance) return nan;
    // maxVolatility is a starting bound, not a limit: with 1.5 and a true volatility of 2.5, high
    // doubles once to 3.0.
    while (price(call, S, K, days, seconds, r, high) < target) {
        if (high >= kWidestVolatility) return nan;
        high = std::min(high * 2, kWidestVolatility);
    }
    // A bracket of width 3 closes in 42 halvings. The step cap ends the loop when high is so large
    // that neighbouring doubles lie more than 1e-12 apart.
    for (int step = 0; step < 200 && high - low > 1e-12; ++step) {
        const double middle = 0.5 * (low + high);
        (price(call, S, K, days, seconds, r, middle) < target ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

}  // namespace

GreekAndOptionsCalculator& GreekAndOptionsCalculator::instance() {
    static GreekAndOptionsCalculator calculator;
    return calculator;
}

double GreekAndOptionsCalculator::calcCallOptions(double S, double K, double days, double seconds, double r,
                                                  double volatility) const {
    return price(true, S, K, days, seconds, r, volatility);
}

double GreekAndOptionsCalculator::calcPutOptions(double S, double K, double days, double seconds, double r,
                                                 double volatility) const {
    return price(false, S, K, days, seconds, r, volatility);
}

double GreekAndOptionsCalculator::calcCallImpliedVolatility(double S, double K, double days, double seconds, double r,
                                                            double optionPrice, double maxVolatility) const {
    return impliedVolatility(true, S, K, days, seconds, r, optionPrice, maxVolatility);
}

double GreekAndOptionsCalculator::calcPutImpliedVolatility(double S, double K, double days, double seconds, double r,
                                                           double optionPrice, double maxVolatility) const {
    return impliedVolatility(false, S, K, days, seconds, r, optionPrice, maxVolatility);
}

}  // namespace kdservice
