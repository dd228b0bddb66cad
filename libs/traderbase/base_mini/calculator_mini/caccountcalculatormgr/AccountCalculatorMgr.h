#pragma once
// The orderable-volume calculator manager of the host: one calculator per account key, a stock
// calculator for a stock account (type 2), a credit calculator for a credit account (type 3),
// chosen by the type of the account of the first request for the key and kept while the manager
// lives. Any thread may ask; the lock guards only the calculator map, never a calculation.
#include "caccountcalculatormgr/IAccountCalculator.h"
#include "tbfunc/IAccountCalculatorMgr.h"

#include "utils/Singleton.h"

#include <boost/shared_ptr.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kdservice {

// Known here by name only: the manager accepts one and ignores it.
class IAccountCalculatorAdaptor;

class CAccountCalculatorMgr : public IAccountCalculatorMgr {
public:
    // Keeps neither argument.
    CAccountCalculatorMgr(int, bool);
    ~CAccountCalculatorMgr();
    CAccountCalculatorMgr(const CAccountCalculatorMgr&) = delete;
    CAccountCalculatorMgr& operator=(const CAccountCalculatorMgr&) = delete;

    // False: no calculator computes a batch; the volumes and the message stay as they were.
    bool getCanOrderVolume(const std::vector<CalcParameter>& params, std::vector<int64_t>& volumes,
                           std::string& msg) override;
    // The calculation under the key of the request's account; 0 without an account.
    int64_t getCanOrderVolume(const CalcParameter& param, std::string& msg, double* funds, double* deduct) override;
    // The calculation of the calculator kept under the key; 0, message untouched, without an
    // account or when the account's type has no calculator.
    int64_t getCanOrderVolume(const std::string& accountKey, const CalcParameter& param, std::string& msg,
                              double* funds, double* deduct) override;

    void setAdaptor(const boost::shared_ptr<IAccountCalculatorAdaptor>& adaptor);

protected:
    // The calculator of the key, made on first use from the request's account type; empty for a
    // request without account or of another type (then nothing is kept). Each miss logs a DEBUG
    // line. Never writes the message.
    boost::shared_ptr<IAccountCalculator> getCalculator(const std::string& accountKey, const CalcParameter& param,
                                                        std::string& msg);

private:
    boost::shared_mutex m_lock;  // over the map only
    std::map<std::string, boost::shared_ptr<IAccountCalculator>> m_calculators;
};

}  // namespace kdservice

// The process-wide manager, defined once by this library.
extern template class utils::CManualSingletonT<kdservice::CAccountCalculatorMgr>;
