#include "function/pyfunction.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

namespace se {

bool isOverseasMarket(const std::string& market) {
    if (utils::CSingletonT<kdservice::StockTypeCenter>::instance()->isWPMarket(market)) return true;
    for (const char* exchange : {"CMEO", "NYMEXO", "CBOTO", "COMEXO", "WP"})
        if (market == exchange) return true;
    return market.compare(0, 3, "WP.") == 0;
}

bool splitStockCode(const std::string& stockCode, std::string& market, std::string& code) {
    if (isOverseasMarket(stockCode)) return false;
    const size_t last = stockCode.rfind('.');
    if (last == std::string::npos) return false;
    const std::string suffix = stockCode.substr(last + 1);
    if (suffix == "VIX" || stockCode.find('.') == last) {
        market = suffix;
        code = stockCode.substr(0, last);
        return true;
    }
    for (size_t dot = stockCode.find('.'); dot != std::string::npos; dot = stockCode.find('.', dot + 1)) {
        std::string candidate = stockCode.substr(dot + 1);
        if (isOverseasMarket(candidate)) {
            market = std::move(candidate);
            code = stockCode.substr(0, dot);
            return true;
        }
    }
    return false;
}

}  // namespace se
