#pragma once
#include <string>

namespace utils {

// The key of an instrument in maps and log lines: the market followed by the code, nothing
// between ("SH" and "600000" give "SH600000").
std::string zuStockKey(const std::string& market, const std::string& code);

}  // namespace utils
