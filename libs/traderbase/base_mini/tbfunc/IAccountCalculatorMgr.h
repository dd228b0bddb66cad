#pragma once
#include "tbfunc/CalcParameter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kdservice {

// The orderable-volume calculator manager; implemented by the account calculator library, whose
// singleton owns it. Destroyed through its own type only.
class IAccountCalculatorMgr {
public:
    // Batch form: the calculator of the first parameter's account computes every volume. False
    // for an empty list or a first parameter without account.
    virtual bool getCanOrderVolume(const std::vector<CalcParameter>& params, std::vector<int64_t>& volumes,
                                   std::string& msg) = 0;
    // The account key comes from param.m_pAccount; 0 without an account.
    virtual int64_t getCanOrderVolume(const CalcParameter& param, std::string& msg, double* funds,
                                      double* deduct) = 0;
    // The orderable volume for the account; 0 when no calculator serves it. `msg` gets the reason
    // when the volume is limited to 0. A non-null `funds` replaces the account's available funds;
    // a non-null `deduct` is subtracted from the available amount.
    virtual int64_t getCanOrderVolume(const std::string& accountKey, const CalcParameter& param, std::string& msg,
                                      double* funds, double* deduct) = 0;

protected:
    ~IAccountCalculatorMgr() = default;
};

}  // namespace kdservice
