#pragma once
// The bond and margin queries that this engine does not serve, each answering its fixed "no
// data" value, and the user market-data functions, which check their series but store nothing.
#include "python/tradedefaults.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace se {

// True when every pair of the lists' common length converts (time tag to a 64-bit integer, value
// to a float); otherwise an ERROR line with the stock code and false. catalog and period are not
// used. "python_work_thread".
bool buildEdMarketData(const std::string& catalog, const std::string& stockCode, const pybind11::list& timetags,
                       const pybind11::list& values, int64_t period);

// Register, each in its order: the bond placeholders get_bond_duedate ... get_bond_ipodate;
// build_ed_market_data and delete_ed_market_data, both with the registration's period default;
// calc_bond_interest and get_margin_ratio.
void registerBondPlaceholders(pybind11::module_& m);
void registerEdMarketDataFunctions(pybind11::module_& m, const TradeDefaults& defaults);
void registerInterestAndMarginPlaceholders(pybind11::module_& m);

}  // namespace se
