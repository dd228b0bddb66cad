#pragma once
// A named basket of instruments that a strategy stores at the host and reads back.
#include <cstdint>
#include <string>
#include <vector>

namespace se {

// One instrument of a basket: how much of it the basket holds and when it is traded.
struct CBasketStockData {
    std::string m_strMarket;
    std::string m_strCode;
    std::string m_strBasketName;  // the basket's name, repeated in every entry
    double m_dWeight = 0.0;
    int64_t m_nQuantity = 0;
    int m_nOptType = 0;
    double m_dTriggerPrice = 0.0;
    int m_nTriggerType = 0;
};

struct CBasketSetting {
    std::string m_strName;
    int m_nBrokerType = 2;  // a stock account's broker type unless the script gives one
    std::vector<CBasketStockData> m_vecStocks;
};

}  // namespace se
