#pragma once
// The calculator of credit (margin-trading) accounts (account type 3): collateral buys from the
// available funds, financing buys and short sells from the available margin and their quotas,
// sells and repayments from the sellable position; every other operation answers the requested
// volume. Funds are read from the account's credit funds record.
#include "caccountcalculatormgr/IAccountCalculator.h"

#include "dealrecs/AccountFunds.h"

namespace kdservice {

class CCreditAccountCalculator : public IAccountCalculator {
public:
    using IAccountCalculator::IAccountCalculator;
    ~CCreditAccountCalculator() override;

    int64_t getCanOrderVolume(const CalcParameter& param, std::string& msg, double* funds, double* deduct) override;

protected:
    // Funds over the price in whole lots. No credit funds record: the requested volume (0 when
    // unset) with "获取资金数据失败!"; funds (given or read) unset, zero or below zero: 0 with
    // "可买担保品资金为0!". With the request's financing flag, plus the financing buy volume of
    // the same request, whose message then stands.
    int64_t getCollateralBuyVolume(const CalcParameter& param, std::string& msg, double* funds, double* deduct) const;
    // The smaller of the available margin and the financing quota, less the deduction, over the
    // price in whole lots.
    int64_t getFinanceBuyVolume(const CalcParameter& param, std::string& msg, double* funds, double* deduct) const;
    // As the financing buy with the short-selling quota, with the lot rule where it applies,
    // capped by the lendable entry of the query mode ('0' or '1') when the data centre holds one.
    int64_t getShortSellVolume(const CalcParameter& param, std::string& msg, double* funds, double* deduct,
                               int queryMode) const;
    // The requested volume, capped by what the collateral funds buy, in whole lots where the lot
    // rule applies; 0 when the funds buy nothing.
    int64_t getBuyToReturnVolume(const CalcParameter& param, std::string& msg, double* funds) const;

private:
    // The collateral volume without the financing part.
    int64_t collateralVolume(const CalcParameter& param, std::string& msg, const double* funds) const;
    // The funds of a financing buy or short sell: the given figure, or the smaller of the
    // available margin and the quota; less the deduction. False, with the message, when there are
    // none to buy with.
    bool marginFunds(const CalcParameter& param, std::string& msg, const double* funds, const double* deduct,
                     double CCreditAccountDetailV2::*quota, const char* noQuotaMessage, double& result) const;
    // The smaller of the sellable volume and the requested volume, 0 when none.
    int64_t getSellToRepayVolume(const CalcParameter& param, std::string& msg) const;
};

}  // namespace kdservice
