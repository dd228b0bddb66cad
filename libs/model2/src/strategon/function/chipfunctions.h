#pragma once
// The module functions of a stock's chip distribution on a date (get_chip_distribution,
// get_winner_chips, get_chips_price), from the data source's calculation. A code without a dot
// or a date that is not YYYYMMDD or YYYYMMDDhhmmss gives {} or -1.0. The second argument of each
// is accepted and not used.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// Price -> volume, ascending by price.
pybind11::dict getChipDistribution(const std::string& stockCode, const std::string& unused, const std::string& date);
// The share of the volume held at or below the price; -1.0 without volume.
double getWinnerChips(const std::string& stockCode, const std::string& unused, const std::string& date, double price);
// The highest price at or below which at most the ratio of the volume lies; -1.0 when even the
// lowest price holds more, or without volume.
double getChipsPrice(const std::string& stockCode, const std::string& unused, const std::string& date, double ratio);

}  // namespace se
