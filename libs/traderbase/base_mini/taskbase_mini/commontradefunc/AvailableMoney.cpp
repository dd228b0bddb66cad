/*
 * Answers how much money an account has for an operation, and gives that amount as a volume to the
 * slicer. getPositionNum calls getMoneyOrPosition, which picks a field of the account detail by
 * operation code and reads it through getMoney. Missing account data and operations without a
 * money field end as 0.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/AccountDataLookup.h"
#include "commontradefunc/MarketTests.h"
#include "taskimp/TaskImp.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <set>

namespace kdservice {

namespace {

// Fields of the account detail that hold money to order with.
constexpr int FIELD_AVAILABLE_FUNDS = 1621406;
constexpr int FIELD_AVAILABLE_MARGIN = 1390302;
// No money field: the operation orders with none.
constexpr int NO_FIELD = 0;

// The field whose money the operation orders with; NO_FIELD for an operation that has none.
int moneyField(int operation, const std::string& market, const std::string& code) {
    // The two sets share no code, so the order of the lookups does not matter. They are built
    // once, on the first call, and only read afterwards.
    static const std::set<int> funds = {0, 3, 10, 11, 12, 13, 18, 22, 25, 1006, 1011, 1021, 1024};
    static const std::set<int> margin = {20, 21, 1010, 1022};
    if (funds.count(operation)) return FIELD_AVAILABLE_FUNDS;
    if (margin.count(operation)) return FIELD_AVAILABLE_MARGIN;
    // Operation 19 is in neither set because it uses funds only for certain instruments; for
    // others it falls through to NO_FIELD.
    if (operation == 19 && isStockType126Or100017(market, code)) return FIELD_AVAILABLE_FUNDS;
    return NO_FIELD;
}

bool isOpenWithPriorityClose(int operation) { return operation >= 10 && operation <= 13; }

std::string logTagOf(const boost::shared_ptr<TaskImp>& task) { return task ? task->logTag() : std::string(); }

// The money as a whole count, saturated at the ends of the 64-bit range. Money that is not a
// number counts as INT_MAX, the volume the slicer refuses as invalid.
int64_t truncatedCount(double money) {
    if (std::isnan(money)) return INT_MAX;
    // Kept below the largest int64_t, about 9.22e18, so that the casts stay in range; an infinite
    // amount also ends at this limit.
    constexpr double limit = 9.0e18;
    if (money >= limit) return static_cast<int64_t>(limit);
    if (money <= -limit) return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(money);
}

}  // namespace

// Its lines put the task's tag before the function's name.
double CCommonTradeFunc::getMoney(const boost::shared_ptr<CAccountData>& accountData, const std::string& accountKey,
                                  int fieldId, const boost::shared_ptr<TaskImp>& task) {
    const char* const operation = "kdservice::CCommonTradeFunc::getMoney";
    const std::string tag = logTagOf(task);
    if (!accountData) {
        KD_TASK_LOG(utils::LOG_INFO, tag, operation,
                    "[getMoney] account = {0}, tag = {1}, money = {2}, NULL accountData", accountKey, fieldId, 0);
        return 0;
    }
    const auto detail = accountData->getAccountDetail();
    if (!detail) {
        KD_TASK_LOG(utils::LOG_INFO, tag, operation,
                    "[getMoney] account = {0}, tag = {1}, money = {2}, NULL accountDetail", accountKey, fieldId, 0);
        return 0;
    }
    const double money = detail->getDouble(fieldId);
    KD_TASK_LOG(utils::LOG_INFO, tag, operation, "[getMoney] account = {0}, tag = {1}, money = {2}", accountKey,
                fieldId, money);
    // The log line above shows the raw value, so an unset field appears there as DBL_MAX while the
    // caller receives 0.
    return isAbsentValue(money) ? 0 : money;
}

// The result tells a missing source from an empty account: false means no account detail or no
// money field, true with money 0 means that the field was read and held nothing or was unset.
// money is reset first, so a failed call never leaves an old amount behind. The unnamed int has no
// influence.
bool CCommonTradeFunc::getMoneyOrPosition(const boost::shared_ptr<CAccountInfo>& account, const std::string& market,
                                          const std::string& code, const EOperationType& operation, int,
                                          double& money, const boost::shared_ptr<TaskImp>& task) {
    money = 0;
    const auto accountData = findAccountData(account);
    if (!accountData || !accountData->getAccountDetail()) return false;
    const int field = moneyField(operation, market, code);
    // Checked before getMoney so that NO_FIELD is never used as a field id.
    if (field == NO_FIELD) return false;
    money = getMoney(accountData, account->getKey(), field, task);
    return true;
}

// Returns the money itself, cut toward zero, not a number of shares: 1234.9 gives 1234. A failed
// lookup gives 0.
int64_t CCommonTradeFunc::getPositionNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                         const boost::shared_ptr<TaskImp>& task) {
    double money = 0;
    if (!getMoneyOrPosition(param->m_accountInfo, param->m_strMarket, param->m_strCode, param->m_eOperationType,
                            param->m_nAuxFlag, money, task)) {
        return 0;
    }
    // Operations 10 to 13 do have a funds field, yet they count as 0 here, so getMoneyOrPosition
    // and this method differ for them on purpose of volume.
    if (isOpenWithPriorityClose(param->m_eOperationType) && findAccountData(param->m_accountInfo)) return 0;
    return truncatedCount(money);
}

int64_t CCommonTradeFunc::getPosition(const boost::shared_ptr<CAccountData>&, const std::string&, const std::string&,
                                      const int&, EEntrustBS, bool, bool) {
    return 0;
}

double CCommonTradeFunc::getMarketValue(const boost::shared_ptr<CAccountData>&, const std::string&,
                                        const std::string&, const int&, EEntrustBS, bool, bool) {
    return 0.0;
}

}  // namespace kdservice
