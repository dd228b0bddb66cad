#pragma once
// The module functions of external index data (ext_data and its kin): values and ranks of the
// index-data library for the running strategy's bars. Each takes the script's context object
// last and finds its strategy by the context's request_id; without a strategy the result is
// empty. Errors are logged (ERROR) and answered with the empty result (or what was filled so
// far), never raised. "python_work_thread", holding the interpreter lock.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace se {

// The index value of the stock at the bar barOffset bars from the current one. A code CODE.MARKET
// is asked for as MARKETCODE; an empty code stands for the strategy's own instrument. NaN when
// none.
double extData(const std::string& name, const std::string& stockCode, int barOffset, const pybind11::object& context);
// The stock's rank in the index at that bar; an empty code is asked for as it is. 0 when none.
int extDataRank(const std::string& name, const std::string& stockCode, int barOffset, const pybind11::object& context);
// Values (floats) and ranks (ints) at every bar time of the strategy's period that the index
// library knows between the two times "YYYY-MM-DD HH:MM:SS" (both included), keyed by the bar's
// time in that form.
pybind11::object extDataRange(const std::string& name, const std::string& stockCode, const std::string& startTime,
                              const std::string& endTime, const pybind11::object& context);
pybind11::object extDataRankRange(const std::string& name, const std::string& stockCode, const std::string& startTime,
                                  const std::string& endTime, const pybind11::object& context);

// Epoch ms (UTC+8) of a time text "YYYY-MM-DD HH:MM:SS", its fields read at their fixed places;
// a field past the end of a shorter text counts as 0.
int64_t rangeTextToMilliseconds(const std::string& text);
// The UTC+8 time of epoch ms as "YYYY-MM-DD HH:MM:SS".
std::string millisecondsToRangeText(int64_t ms);

}  // namespace se
