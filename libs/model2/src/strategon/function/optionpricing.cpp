/*
 * Gives scripts option prices and implied volatilities by way of the shared
 * GreekAndOptionsCalculator. Two functions work on the caller's inputs alone; the third gathers
 * the same inputs from the instrument record, the latest quotes of option and underlying, and the
 * clock. Both volatility paths end in impliedVolatility, which picks the call or put search. An
 * option of unknown kind gives NaN in the first two functions but 0.0 in the third, so callers
 * have to test for different values.
 */
#include "function/optionpricing.h"

#include "corerecs/InstrumentDetail.h"
#include "feedwell/DataCenter.h"
#include "feedwell/QuoteSource.h"
#include "function/pyfunction.h"
#include "lotsizer_full/GreekAndOptionsCalculator.h"
#include "utils/DateTime.h"
#include "utils/StringHelper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace se {
namespace {

// Serves two comparisons: prices against DBL_MAX, and the remaining days and seconds against zero.
constexpr double kTolerance = 1e-5;
constexpr double kMinimumPrice = 0.0001;
// The calculator's search bound for implied volatilities.
constexpr double kVolatilityBound = 1.5;
// A double, so that dividing a difference in seconds by it is not an integer division.
constexpr double kSecondsPerDay = 86400.0;

enum class OptionKind { Call, Put, Unknown };

// Upper-casing first makes "call", "Call" and "CALL" equal; an abbreviation such as "C" is Unknown
// here, although kindOfName accepts that letter.
OptionKind kindOfType(const std::string& optionType) {
    const std::string type = utils::toUpper(optionType);
    if (type == "CALL") return OptionKind::Call;
    if (type == "PUT") return OptionKind::Put;
    return OptionKind::Unknown;
}

// The names of listed options say 购 (call) or 沽 (put); only a name with neither is read by the
// letters C and P, so a put named "...沽...C..." stays a put.
OptionKind kindOfName(const std::string& name) {
    if (name.find("购") != std::string::npos) return OptionKind::Call;
    if (name.find("沽") != std::string::npos) return OptionKind::Put;
    if (name.find('C') != std::string::npos) return OptionKind::Call;
    if (name.find('P') != std::string::npos) return OptionKind::Put;
    return OptionKind::Unknown;
}

// DBL_MAX marks a price that was not supplied. Neighbouring doubles of that size lie far more than
// the tolerance apart, so this is in effect an equality test; a price of 0 counts as present.
bool missingPrice(double price) { return std::fabs(price - DBL_MAX) <= kTolerance; }

// Time to expiry comes in two parts, days and seconds. calcBsmIv passes 0 seconds; getOptIv fills
// the seconds only on the expiry date, when its days are 0.
double impliedVolatility(OptionKind kind, double S, double K, double days, double seconds, double r, double price) {
    const auto& calculator = kdservice::GreekAndOptionsCalculator::instance();
    return kind == OptionKind::Call ? calculator.calcCallImpliedVolatility(S, K, days, seconds, r, price, kVolatilityBound)
                                    : calculator.calcPutImpliedVolatility(S, K, days, seconds, r, price, kVolatilityBound);
}

}  // namespace

double calcBsmPrice(const std::string& optionType, double strike, double underlyingPrice, double riskFreeRate,
                    double volatility, double days, double) {
    const OptionKind kind = kindOfType(optionType);
    if (kind == OptionKind::Unknown) return std::numeric_limits<double>::quiet_NaN();
    const auto& calculator = kdservice::GreekAndOptionsCalculator::instance();
    // The calculator takes the underlying price before the strike, the reverse of this function's
    // own parameters; both are doubles, so the compiler would not notice a swap.
    const double price = kind == OptionKind::Call
                             ? calculator.calcCallOptions(underlyingPrice, strike, days, 0, riskFreeRate, volatility)
                             : calculator.calcPutOptions(underlyingPrice, strike, days, 0, riskFreeRate, volatility);
    // NaN passes through unchanged; a computed 0.00003 is raised to 0.0001.
    return std::isnan(price) ? price : std::max(price, kMinimumPrice);
}

double calcBsmIv(const std::string& optionType, double strike, double underlyingPrice, double optionPrice,
                 double riskFreeRate, double days, double) {
    const OptionKind kind = kindOfType(optionType);
    if (kind == OptionKind::Unknown) return std::numeric_limits<double>::quiet_NaN();
    return impliedVolatility(kind, underlyingPrice, strike, days, 0, riskFreeRate, optionPrice);
}

double getOptIv(const std::string& optionCode) {
    std::string market, code;
    splitStockCode(optionCode, market, code);
    // Also catches a code that does not split: market is then still empty and matches neither
    // exchange.
    if (market != "SHO" && market != "SZO") return 0.0;
    const auto quotes = DataCenter::instance().getQuoteSubscriber();
    if (!quotes) return 0.0;
    const auto option = quotes->getInstrumentDetail(market, code);
    if (!option) return 0.0;
    const auto optionQuote = kolm::getQuoter(market, code);
    const auto underlyingQuote = kolm::getQuoter(option->OptUndlMarket, option->OptUndlCode);
    if (!optionQuote || !underlyingQuote || missingPrice(optionQuote->lastPrice) || missingPrice(underlyingQuote->lastPrice))
        return 0.0;

    const int64_t expirySeconds = utils::dateToSeconds(std::to_string(option->ExpireDate));
    // Counted from date to date. With expiry on 20240628, on 20240626 this gives 2 days and the
    // time of day plays no part.
    const double days = (expirySeconds - utils::dateToSeconds(utils::getFormatedCurrentDate())) / kSecondsPerDay;
    double seconds = 0;
    // On the expiry date itself days is 0, so the time left until the end of that date is used: at
    // 14:00:00 that is 36000 seconds.
    if (std::fabs(days) <= kTolerance) seconds = expirySeconds + kSecondsPerDay - utils::getTime();
    // After expiry days is negative and seconds is still 0, so the option ends here and no
    // negative time reaches the calculator.
    if (days <= kTolerance && seconds <= kTolerance) return 0.0;

    const OptionKind kind = kindOfName(option->InstrumentName);
    if (kind == OptionKind::Unknown) return 0.0;
    return impliedVolatility(kind, underlyingQuote->lastPrice, option->OptExercisePrice, days, seconds,
                             option->OptUndlRiskFreeRate, optionQuote->lastPrice);
}

}  // namespace se
