/*
 * Answers volume requests by finding the calculator cached for an account key, building it on a
 * miss, and passing the request on. The batch and single-request overloads take the key from the
 * request's account, and the single one then goes through the keyed overload. A miss runs in three
 * stages: look up under a shared lock, build with no map lock held, store under an exclusive lock.
 * Calculations run on a shared_ptr copy after the map lock is gone, so a slow one never blocks
 * another account.
 */
#include "caccountcalculatormgr/AccountCalculatorMgr.h"

#include "caccountcalculatormgr/CreditAccountCalculator.h"
#include "caccountcalculatormgr/StockAccountCalculator.h"

#include "utils/Log.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <mutex>

// Pairs with the extern template declaration in the header: without this definition, code that
// uses the singleton would not link.
template class utils::CManualSingletonT<kdservice::CAccountCalculatorMgr>;

namespace kdservice {
namespace {

constexpr int kStockAccount = 2;
constexpr int kCreditAccount = 3;

}  // namespace

CAccountCalculatorMgr::CAccountCalculatorMgr(int, bool) {}

CAccountCalculatorMgr::~CAccountCalculatorMgr() = default;

void CAccountCalculatorMgr::setAdaptor(const boost::shared_ptr<IAccountCalculatorAdaptor>&) {}

boost::shared_ptr<IAccountCalculator> CAccountCalculatorMgr::getCalculator(const std::string& accountKey,
                                                                           const CalcParameter& param, std::string&) {
    {
        // Must end with this block: the exclusive lock below is taken on the same mutex, and a
        // thread still holding its shared lock would wait for itself.
        boost::shared_lock<boost::shared_mutex> lock(m_lock);
        const auto found = m_calculators.find(accountKey);
        if (found != m_calculators.end()) return found->second;
    }
    KD_LOG_DEBUG(g_KDStdLogger, "[calcmgr] init calc for [{0}]", accountKey);
    const auto account = IAccountCalculator::accountOf(param);
    if (!account) return {};
    int type = 0;
    {
        // The type is copied out so that the record's lock is released before the map lock is
        // taken; the two are never nested here.
        IData::Lock lock(*account);
        type = account->m_nBrokerType;
    }
    boost::shared_ptr<IAccountCalculator> calculator;
    if (type == kStockAccount)
        calculator = boost::make_shared<CStockAccountCalculator>(account, this, 1, false);
    else if (type == kCreditAccount)
        calculator = boost::make_shared<CCreditAccountCalculator>(account, this, 1, false);
    else
        return {};
    // Two threads that both missed the same key each arrive with their own calculator; this lock
    // orders them, and the later one's object is discarded on return.
    std::unique_lock<boost::shared_mutex> lock(m_lock);
    // A calculator another call stored in the meantime stays: every caller then shares one.
    return m_calculators.emplace(accountKey, calculator).first->second;
}

int64_t CAccountCalculatorMgr::getCanOrderVolume(const std::string& accountKey, const CalcParameter& param,
                                                 std::string& msg, double* funds, double* deduct) {
    // Needed although getCalculator checks too: a cache hit returns before that check, so a
    // request without account would otherwise reach a cached calculator.
    if (!IAccountCalculator::accountOf(param)) return 0;
    const auto calculator = getCalculator(accountKey, param, msg);
    return calculator ? calculator->getCanOrderVolume(param, msg, funds, deduct) : 0;
}

int64_t CAccountCalculatorMgr::getCanOrderVolume(const CalcParameter& param, std::string& msg, double* funds,
                                                 double* deduct) {
    const auto account = IAccountCalculator::accountOf(param);
    if (!account) return 0;
    IAccountCalculatorMgr& self = *this;
    return self.getCanOrderVolume(account->getKey(), param, msg, funds, deduct);
}

bool CAccountCalculatorMgr::getCanOrderVolume(const std::vector<CalcParameter>& params, std::vector<int64_t>& volumes,
                                              std::string& msg) {
    // Must come first, since front() on an empty vector is undefined. Only the first request
    // chooses the account and calculator for the whole batch.
    if (params.empty()) return false;
    const auto account = IAccountCalculator::accountOf(params.front());
    if (!account) return false;
    const auto calculator = getCalculator(account->getKey(), params.front(), msg);
    return calculator && calculator->getCanOrderVolume(params, volumes, msg);
}

}  // namespace kdservice
