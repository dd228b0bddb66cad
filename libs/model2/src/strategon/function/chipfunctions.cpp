/*
 * Answers questions about how a stock's volume is spread over prices on a date. Each function
 * first has chipsOf parse the code and date and fill a fresh ChipDistrbuteData, then copies its
 * price-to-volume entries out or sums them. The two summing functions answer -1.0 when there is no
 * volume to divide by.
 */
#include "function/chipfunctions.h"

#include "feedwell/ChipDistribution.h"
#include "function/pyfunction.h"

namespace py = pybind11;

namespace se {
namespace {

constexpr double kTolerance = 1e-5;

bool chipsOf(const std::string& stockCode, const std::string& date, ChipDistrbuteData& data) {
    std::string market, code;
    int64_t timeMs = 0;
    if (!splitCodeAtLastDot(stockCode, market, code) || !timeTextToMilliseconds(date, false, timeMs)) return false;
    kolm::calcChipDistrbute(market, code, timeMs, data);
    return true;
}

}  // namespace

py::dict getChipDistribution(const std::string& stockCode, const std::string&, const std::string& date) {
    py::dict result;
    ChipDistrbuteData data;
    if (!chipsOf(stockCode, date, data)) return result;
    for (const auto& chip : data.m_chips) result[py::float_(chip.first)] = py::int_(chip.second);
    return result;
}

double getWinnerChips(const std::string& stockCode, const std::string&, const std::string& date, double price) {
    ChipDistrbuteData data;
    if (!chipsOf(stockCode, date, data) || data.m_nTotalVolume <= kTolerance) return -1.0;
    int64_t winners = 0;
    for (const auto& chip : data.m_chips)
        if (chip.first - price <= kTolerance) winners += chip.second;
    return static_cast<double>(winners) / data.m_nTotalVolume;
}

double getChipsPrice(const std::string& stockCode, const std::string&, const std::string& date, double ratio) {
    ChipDistrbuteData data;
    if (!chipsOf(stockCode, date, data) || data.m_nTotalVolume <= kTolerance || data.m_chips.empty()) return -1.0;
    int64_t running = 0;
    double below = -1.0;
    // Relies on ascending prices and returns the last price whose cumulative share still fits.
    // With volumes 30, 50, 20 at prices 10, 11, 12 and ratio 0.8, the shares run 0.3, 0.8, 1.0;
    // the third exceeds the ratio, so 11 is returned.
    for (const auto& chip : data.m_chips) {
        running += chip.second;
        if (static_cast<double>(running) / data.m_nTotalVolume - ratio > kTolerance) return below;
        below = chip.first;
    }
    return below;
}

}  // namespace se
