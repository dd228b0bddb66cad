#pragma once
// The module functions of option pricing: Black-Scholes-Merton prices and implied volatilities
// of given inputs (calc_bsm_price, calc_bsm_iv), and the implied volatility of a listed stock
// option from the latest quotes of the option and its underlying (get_opt_iv).
#include <string>

namespace se {

// The type is "call" or "put" in any letter case, else the result is NaN. The last argument is
// accepted and not used. The price is at least 0.0001.
double calcBsmPrice(const std::string& optionType, double strike, double underlyingPrice, double riskFreeRate,
                    double volatility, double days, double unused);
double calcBsmIv(const std::string& optionType, double strike, double underlyingPrice, double optionPrice,
                 double riskFreeRate, double days, double unused);
// 0.0 for an option outside SHO and SZO, one without record, quotes or prices, an expired one, and
// one whose name tells neither call nor put. Today and now come from the clock source.
double getOptIv(const std::string& optionCode);

}  // namespace se
