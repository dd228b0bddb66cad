// Black-Scholes-Merton prices against known values, put-call parity, and implied volatilities
// that give the price back.
#include "lotsizer_full/GreekAndOptionsCalculator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const kdservice::GreekAndOptionsCalculator& calculator() { return kdservice::GreekAndOptionsCalculator::instance(); }

// The tolerance matches the four decimals of the reference values. They also agree with put-call
// parity: 10.4506 - 5.5735 = 4.8771 = 100 - 100 * exp(-0.05).
TEST(GreekAndOptionsCalculator, PricesMatchTheClosedForm) {
    // S 100, K 100, one year, r 5 %, vol 20 %: the textbook call 10.4506, put 5.5735.
    EXPECT_NEAR(calculator().calcCallOptions(100, 100, 365, 0, 0.05, 0.2), 10.4506, 1e-4);
    EXPECT_NEAR(calculator().calcPutOptions(100, 100, 365, 0, 0.05, 0.2), 5.5735, 1e-4);
}

// 43200 seconds are half of 86400, so 0 days with 43200 seconds and 0.5 days with 0 seconds must
// give the same year fraction.
TEST(GreekAndOptionsCalculator, SecondsOfTheLastDayCountAsTime) {
    const double halfDay = calculator().calcCallOptions(3.0, 3.0, 0, 43200, 0.02, 0.3);
    EXPECT_NEAR(halfDay, calculator().calcCallOptions(3.0, 3.0, 0.5, 0, 0.02, 0.3), 1e-12);
    EXPECT_GT(halfDay, 0.0);
    EXPECT_NEAR(calculator().calcPutOptions(3.0, 3.2, 0, 0, 0.02, 0.3), 0.2, 1e-12);  // expired: intrinsic
}

// Each case prices an option at a known volatility and inverts that price with the same rate. The
// last case has volatility 2.5 above the bound of 1.5 passed in, so it passes only if the search
// widens its bracket.
TEST(GreekAndOptionsCalculator, ImpliedVolatilityGivesThePriceBack) {
    struct Case { bool call; double S, K, days, seconds, vol; };
    for (const Case& c : {Case{true, 100, 100, 365, 0, 0.25}, Case{false, 100, 110, 30, 0, 0.6},
                          Case{true, 2.9, 3.0, 0, 3600, 0.4}, Case{false, 50, 40, 90, 0, 2.5}}) {
        const double price = c.call ? calculator().calcCallOptions(c.S, c.K, c.days, c.seconds, 0.03, c.vol)
                                    : calculator().calcPutOptions(c.S, c.K, c.days, c.seconds, 0.03, c.vol);
        const double iv = c.call ? calculator().calcCallImpliedVolatility(c.S, c.K, c.days, c.seconds, 0.03, price, 1.5)
                                 : calculator().calcPutImpliedVolatility(c.S, c.K, c.days, c.seconds, 0.03, price, 1.5);
        EXPECT_NEAR(iv, c.vol, 1e-6) << c.S << " " << c.K << " " << c.vol;
    }
}

TEST(GreekAndOptionsCalculator, InputsWithoutAnAnswerGiveNaN) {
    EXPECT_TRUE(std::isnan(calculator().calcCallOptions(0, 100, 30, 0, 0.03, 0.2)));
    // A negative remaining time is rejected, unlike zero, which means expired and still has a
    // price.
    EXPECT_TRUE(std::isnan(calculator().calcPutOptions(100, 100, -1, 0, 0.03, 0.2)));
    // A call below its discounted intrinsic value, and one above the underlying's price.
    EXPECT_TRUE(std::isnan(calculator().calcCallImpliedVolatility(100, 80, 30, 0, 0.03, 5.0, 1.5)));
    // The discounted intrinsic value is about 20.20, so 5.0 is too low. A call stays below the
    // underlying's 100, so no volatility reaches 101.
    EXPECT_TRUE(std::isnan(calculator().calcCallImpliedVolatility(100, 80, 30, 0, 0.03, 101.0, 1.5)));
}

}  // namespace
