#pragma once
// The calculator of stock accounts (account type 2): buys from the available funds, sells from
// the sellable position; every other operation answers the requested volume.
#include "caccountcalculatormgr/IAccountCalculator.h"

namespace kdservice {

class CStockAccountCalculator : public IAccountCalculator {
public:
    using IAccountCalculator::IAccountCalculator;
    ~CStockAccountCalculator() override;

    // An instrument the data centre does not know answers the requested volume with "合约不存在"
    // (0 when no volume is requested), whatever the operation.
    int64_t getCanOrderVolume(const CalcParameter& param, std::string& msg, double* funds, double* deduct) override;

protected:
    // Funds over the price in whole lots. The funds are the given figure or the account's
    // available funds. No funds record: the requested volume (0 when unset) with "获取资金数据失败!";
    // funds unset or below zero: 0 with "可用资金为0!".
    int64_t getBuyVolume(const CalcParameter& param, std::string& msg, const double* funds) const;
};

}  // namespace kdservice
