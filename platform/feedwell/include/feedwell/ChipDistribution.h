#pragma once
// The data-source library's chip distribution of a stock: how much of its traded volume changed
// hands at each price up to a date. Here each daily bar of the quote source up to the date counts
// its whole volume at its close. Any thread.
#include <cstdint>
#include <map>
#include <string>

namespace se {

struct ChipDistrbuteData {
    std::map<double, int64_t> m_chips;  // price -> volume, ascending by price
    int64_t m_nTotalVolume = 0;
};

}  // namespace se

namespace kolm {

// Adds the daily bars of the stock whose time tags fall before the end of timeMs's day; nothing
// without a quote source.
void calcChipDistrbute(const std::string& market, const std::string& code, int64_t timeMs,
                       se::ChipDistrbuteData& data);

}  // namespace kolm
