#include "utils/StockKey.h"

namespace utils {

std::string zuStockKey(const std::string& market, const std::string& code) { return market + code; }

}  // namespace utils
