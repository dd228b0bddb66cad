#pragma once
// Records of the host's income-swap and DMA services.
#include <cstdint>
#include <string>

namespace se {

// One income-swap strategy of an account, or the failure of the query.
struct SwapQueryStrategyResp {
    bool m_bSuccess = false;
    std::string m_strError;
    std::string m_strFundAccount;
    int64_t m_nStrategyId = 0;
    std::string m_strStrategyName;
};

// One entry of an account's DMA white list; canBuy and canSell are the broker's texts.
struct DMAWhitelistInfo {
    std::string m_strAccountID;
    std::string m_strAccountKey;
    std::string exchangeType;
    std::string stockCode;
    std::string stockName;
    std::string canBuy;
    std::string canSell;
};

}  // namespace se
