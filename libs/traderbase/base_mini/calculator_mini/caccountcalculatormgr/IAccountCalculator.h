#pragma once
// The base of the account calculators: one per account, kept by CAccountCalculatorMgr. A
// calculator holds no state: every calculation works only from the request and the data it looks
// up, so one calculator serves concurrent calls. Failures are reported as a message written into
// the caller's text together with the returned volume; nothing is thrown.
#include "corerecs/AccountInfo.h"
#include "tbfunc/CalcParameter.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kdservice {

class CAccountCalculatorMgr;

class IAccountCalculator {
public:
    // Keeps none of its arguments.
    IAccountCalculator(const boost::shared_ptr<CAccountInfo>& account, CAccountCalculatorMgr* manager, int, bool);
    IAccountCalculator(const IAccountCalculator&) = default;
    IAccountCalculator& operator=(const IAccountCalculator&) = default;
    virtual ~IAccountCalculator();

    // Batch form: no calculator computes it; false, the volumes and the message untouched.
    virtual bool getCanOrderVolume(const std::vector<CalcParameter>& params, std::vector<int64_t>& volumes,
                                   std::string& msg);
    // The orderable volume of the request. A non-null `funds` replaces the account's funds in
    // buy-type calculations; a non-null `deduct` is subtracted from the funds of the financing buy
    // and the short sell. Both are only read.
    virtual int64_t getCanOrderVolume(const CalcParameter& param, std::string& msg, double* funds,
                                      double* deduct) = 0;

    // The request's account, or empty when it carries none or a record that is not an account.
    static boost::shared_ptr<CAccountInfo> accountOf(const CalcParameter& param);

protected:
    // The position's sellable volume, unrounded and uncapped. No position: 0 with "未找到对应持仓!";
    // nothing sellable: 0 with "可卖数量为0!".
    int64_t getSellVolume(const CalcParameter& param, std::string& msg) const;

    // The price of a buy-type calculation: the request's, or, when it is unset or zero and the
    // price type is not a fixed one, the host's quote priced for the calculation. False with
    // "下单价格错误!" when that gives no price, or a price of 0 or below. An unset price of a fixed
    // price type stays unset (its volume is 0).
    static bool resolvePrice(const CalcParameter& param, std::string& msg, double& price);

    // The market's number in the classifier, for record keys.
    static int marketNumber(const std::string& market);
};

}  // namespace kdservice
