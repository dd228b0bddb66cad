#pragma once
// European option prices and implied volatilities by Black-Scholes-Merton. Time to expiry is
// given as whole days plus the seconds left on the expiry day, over a 365-day year. Stateless;
// any thread.
namespace kdservice {

class GreekAndOptionsCalculator {
public:
    static GreekAndOptionsCalculator& instance();

    // The price of the option; NaN for inputs without a price (S or K not positive, negative
    // volatility or time). At expiry (no time left) the intrinsic value.
    double calcCallOptions(double S, double K, double days, double seconds, double r, double volatility) const;
    double calcPutOptions(double S, double K, double days, double seconds, double r, double volatility) const;

    // The volatility at which the model gives price, searched between 0 and at least maxVolatility
    // (the bracket widens up to 100 when needed); NaN when no volatility gives it.
    double calcCallImpliedVolatility(double S, double K, double days, double seconds, double r, double price,
                                     double maxVolatility) const;
    double calcPutImpliedVolatility(double S, double K, double days, double seconds, double r, double price,
                                    double maxVolatility) const;
};

}  // namespace kdservice
