#pragma once
// The module functions of shareholder and turnover data (get_top10_holder, get_holder_number,
// turnover_rate), answered from the data centre for a list of "CODE.MARKET" stocks; the results
// are keyed by code + "." + market. They need no running strategy and raise what the data centre
// or the conversions raise. "python_work_thread", holding the interpreter lock.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace se {

// Per stock, per report period ("YYYYMMDDhhmmss") in [start, end]: ten lists (name, type, shares,
// fourth text, ratio, sixth text, rank, change label, share change, change ratio), each change
// against the stock's previous report period.
pybind11::dict getTop10Holder(const std::vector<std::string>& stocks, const std::string& selector,
                              const std::string& start, const std::string& end, const std::string& extra);
// Per stock, the lists 0 to 7 of its holder-count reports in [start, end]: stock, time text and
// the six counts.
pybind11::dict getHolderNumber(const std::vector<std::string>& stocks, const std::string& start,
                               const std::string& end, const std::string& extra);
// Per stock with bars and capital, YYYYMMDD -> volume x 100 / circulating capital of each daily
// bar on the day grid from start to end; {} without the data centre's quote subscriber.
pybind11::dict turnoverRate(const std::vector<std::string>& stocks, const std::string& start, const std::string& end);

}  // namespace se
