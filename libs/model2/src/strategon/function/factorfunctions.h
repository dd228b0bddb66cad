#pragma once
// The module functions that reshape the data source's tables: factor values over trading dates
// (get_factor_datas), an index's member history (get_history_index_weight) and a stock's
// special-treatment periods (get_st_status). Invalid input gives {}; nothing is logged.
// "python_work_thread", holding the interpreter lock.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace se {

// {"field": [fields as written], "date": [trading dates, epoch ms], "value": [[...], ...]} of the
// "TABLE.field" factors for the "CODE.MARKET" stocks on the trading dates from startDate to
// endDate (YYYYMMDD), or the next trading date alone when none lies between them.
pybind11::dict getFactorDatas(const std::vector<std::string>& factors, const std::vector<std::string>& stocks,
                              const std::string& startDate, const std::string& endDate);
// Change key -> the index's members after the changes of that key.
pybind11::dict getHistoryIndexWeight(const std::string& indexCode);
// "ST", "*ST", "PT" -> [[start, end], ...] of the periods the stock carried that mark.
pybind11::dict getStStatus(const std::string& stockCode);

}  // namespace se
