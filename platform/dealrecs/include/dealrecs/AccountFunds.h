/*
 * Declares three records of money amounts whose only logic of their own is one key method. Each
 * KD_FIELDS_ macro lists a record's fields as id, type, member and starting value, and KD_RECORD
 * takes that list together with the class, its base and its type ids. CAccountDetail stands alone,
 * while CCreditAccountDetailV2 extends CAccountDetailV2 and so carries its key and amounts too.
 * Compare an amount with DBL_MAX before calculating with it: DBL_MAX + 1000.0 is still DBL_MAX,
 * and DBL_MAX * 2 is infinity.
 */
#pragma once
// The funds of an account. Amounts DBL_MAX are not set.
#include "recbag/Record.h"

#include <cfloat>
#include <string>

namespace kdservice {

// The funds snapshot written to the audit log.
#define KD_FIELDS_CAccountDetail(F, FX)                                  \
    F(1, double, m_dBalance, DBL_MAX)                                    \
    F(2, double, m_dAvailable, DBL_MAX)                                  \
    F(3, double, m_dPreBalance, DBL_MAX)                                 \
    F(4, double, m_dPositionProfit, DBL_MAX)                             \
    F(5, double, m_dCloseProfit, DBL_MAX)                                \
    F(6, double, m_dCommission, DBL_MAX)                                 \
    F(7, double, m_dDeposit, DBL_MAX)                                    \
    F(8, double, m_dWithdraw, DBL_MAX)                                   \
    F(9, double, m_dPreCredit, DBL_MAX)                                  \
    F(10, double, m_dPreMortgage, DBL_MAX)                               \
    F(11, double, m_dMortgage, DBL_MAX)                                  \
    F(12, double, m_dGoldValue, DBL_MAX)                                 \
    F(13, double, m_dGoldFrozen, DBL_MAX)                                \
    F(14, double, m_dCurrMargin, DBL_MAX)                                \
    F(15, double, m_dFrozenCommission, DBL_MAX)                          \
    F(16, double, m_dCredit, DBL_MAX)                                    \
    F(17, double, m_dAssetBalance, DBL_MAX)                              \
    F(18, double, m_dFrozenMargin, DBL_MAX)                              \
    F(19, double, m_dStaticHoldMargin, DBL_MAX)                          \
    F(20, double, m_dRealHoldMargin, DBL_MAX)                            \
    F(21, double, m_dPremiumNetExpense, DBL_MAX)                         \
    F(22, double, m_dRealUsedMargin, DBL_MAX)                            \
    F(23, double, m_dShortOccupedMargin, DBL_MAX)                        \
    F(24, double, m_dUsedMargin, DBL_MAX)                                \
    F(25, double, m_dEnableMargin, DBL_MAX)                              \
    F(26, double, m_dRiskDegree, DBL_MAX)                                \
    F(27, double, m_dRealRiskDegree, DBL_MAX)                            \
    F(28, double, m_dInstrumentValue, DBL_MAX)                           \
    F(29, double, m_dInstrumentValueRMB, DBL_MAX)                        \
    F(30, double, m_dStockValue, DBL_MAX)

// Field ids count per record: m_dAvailable is field 2 and m_dEnableMargin field 25 here, but they
// are 1621406 and 1390302 in CAccountDetailV2, so an id taken from one record does not find the
// amount in the other.
class CAccountDetail : public IData {
    KD_RECORD(CAccountDetail, IData, 20210, 20210, KD_FIELDS_CAccountDetail)
};

// The funds of an account as the data centre holds them, under the account's key. The order
// functions read the two amounts by their field ids.
#define KD_FIELDS_CAccountDetailV2(F, FX)                                               \
    F(1, std::string, m_strAccountKey, KD_DEFAULT)                                      \
    F(1621406, double, m_dAvailable, DBL_MAX) /* available funds */                     \
    F(1390302, double, m_dEnableMargin, DBL_MAX) /* available margin */

// getKey returns m_strAccountKey as it stands at the call, so the account key must be filled in
// before the record is filed by its key.
class CAccountDetailV2 : public IData {
    KD_RECORD(CAccountDetailV2, IData, 20211, 20211, KD_FIELDS_CAccountDetailV2)
    std::string getKey() const override { return m_strAccountKey; }
};

// The funds of a credit account.
#define KD_FIELDS_CCreditAccountDetailV2(F, FX)                                             \
    F(2001, double, m_dFinEnableQuota, DBL_MAX) /* remaining margin-financing quota */      \
    F(2002, double, m_dSloEnableQuota, DBL_MAX) /* remaining short-selling quota */

// Inherits getKey, so this record and a plain CAccountDetailV2 of the same account give the same
// key, and only the type tells them apart. Ids 2001 and 2002 stay clear of the inherited 1,
// 1621406 and 1390302.
class CCreditAccountDetailV2 : public CAccountDetailV2 {
    // The fourth argument is the id of the base record, 20211; the records derived straight from
    // IData repeat their own id there.
    KD_RECORD(CCreditAccountDetailV2, CAccountDetailV2, 20212, 20211, KD_FIELDS_CCreditAccountDetailV2)
};

}  // namespace kdservice
