/*
 * Computes orderable volumes for a credit account by mapping the operation number to one of six
 * calculations. Collateral buys and buys to return share collateralVolume, while financing buys
 * and short sells share marginFunds; both helpers take the caller's figure if given and otherwise
 * read the credit funds record. Figures are copied out under the record's lock, and prices are
 * resolved after it is released. Funds are checked before the price, so a funds failure is the one
 * reported.
 */
#include "caccountcalculatormgr/CreditAccountCalculator.h"

#include "caccountcalculatormgr/CalcNumbers.h"

#include "dealrecs/Positions.h"
#include "recordhub/DataCenter.h"

#include <boost/pointer_cast.hpp>

#include <algorithm>

namespace kdservice {
namespace {

constexpr const char* kNoFundsRecord = "获取资金数据失败!";
constexpr const char* kNoMargin = "可用保证金为0!";
constexpr int kShortSellMode = 48;         // the character "0", operation 21
constexpr int kShortSellSpecialMode = 49;  // the character "1", operation 1010

// The cast gives an empty pointer for a missing record and for one of another type alike, so
// callers report both as missing funds data.
boost::shared_ptr<CCreditAccountDetailV2> creditFundsOf(const CalcParameter& param) {
    const auto account = IAccountCalculator::accountOf(param);
    return boost::dynamic_pointer_cast<CCreditAccountDetailV2>(
        DataCenter::instance()->getAccountDetail(account ? account->getKey() : std::string()));
}

}  // namespace

CCreditAccountCalculator::~CCreditAccountCalculator() = default;

int64_t CCreditAccountCalculator::getCanOrderVolume(const CalcParameter& param, std::string& msg, double* funds,
                                                    double* deduct) {
    switch (static_cast<int>(param.m_eOperationType)) {
        case 18: case 57: case 59: case 61: case 63: case 1043: case 1037:
            return getCollateralBuyVolume(param, msg, funds, deduct);
        case 19: case 58: case 60: case 62: case 64: case 1044: case 1038:
            return getSellVolume(param, msg);
        case 20: case 1022:
            return getFinanceBuyVolume(param, msg, funds, deduct);
        case 21:
            return getShortSellVolume(param, msg, funds, deduct, kShortSellMode);
        case 1010:
            return getShortSellVolume(param, msg, funds, deduct, kShortSellSpecialMode);
        case 22: case 1011:
            return getBuyToReturnVolume(param, msg, funds);
        case 24: case 1023:
            return getSellToRepayVolume(param, msg);
        default:
            // An unset volume leaves here as the largest int64, unlike on the failure paths, which
            // turn it into 0.
            return param.m_nVolume;
    }
}

int64_t CCreditAccountCalculator::collateralVolume(const CalcParameter& param, std::string& msg,
                                                   const double* funds) const {
    double available = 0;
    if (funds) {
        available = *funds;
    } else {
        const auto detail = creditFundsOf(param);
        if (!detail) {
            msg = kNoFundsRecord;
            return calc::requestedOrZero(param.m_nVolume);
        }
        IData::Lock lock(*detail);
        available = detail->m_dAvailable;
    }
    // Funds given by the caller pass the same test as funds read from the record, so a given
    // DBL_MAX is refused rather than taken as unlimited.
    if (calc::isUnset(available) || calc::isZero(available) || calc::isBelowZero(available)) {
        msg = "可买担保品资金为0!";
        return 0;
    }
    double price = 0;
    if (!resolvePrice(param, msg, price)) return 0;
    return calc::wholeLots(available, price, calc::lotSize(param.m_strMarket, param.m_strCode));
}

int64_t CCreditAccountCalculator::getCollateralBuyVolume(const CalcParameter& param, std::string& msg, double* funds,
                                                         double* deduct) const {
    const int64_t volume = collateralVolume(param, msg, funds);
    if (!param.m_bAddFinancingVolume) return volume;
    // The request is const, so the operation is changed on a copy; the price lookup also sees the
    // operation, so the financing part is priced as a financing buy. A collateral part of 0 does
    // not end the request: 0 plus 500 financed answers 500.
    CalcParameter financing(param);
    financing.m_eOperationType = EOperationType(20);
    return calc::saturatingAdd(volume, getFinanceBuyVolume(financing, msg, funds, deduct));
}

// The quota arrives as a pointer to member, which lets financing buys and short sells share these
// checks with different fields and messages. A given figure skips the record and the unset and
// zero tests, leaving only the deduction and the final sign test.
bool CCreditAccountCalculator::marginFunds(const CalcParameter& param, std::string& msg, const double* funds,
                                           const double* deduct, double CCreditAccountDetailV2::*quota,
                                           const char* noQuotaMessage, double& result) const {
    if (funds) {
        result = *funds;
    } else {
        const auto detail = creditFundsOf(param);
        if (!detail) {
            msg = kNoFundsRecord;
            return false;
        }
        double margin = 0, remaining = 0;
        {
            // Both figures are read under one lock, so they belong to the same state of the
            // record.
            IData::Lock lock(*detail);
            margin = detail->m_dEnableMargin;
            remaining = (*detail).*quota;
        }
        // Each figure is tested before the minimum is taken: an unset margin of DBL_MAX against a
        // quota of 5000 would otherwise pass as 5000.
        if (calc::isUnset(margin) || calc::isZero(margin)) {
            msg = kNoMargin;
            return false;
        }
        if (calc::isUnset(remaining) || calc::isZero(remaining)) {
            msg = noQuotaMessage;
            return false;
        }
        result = std::min(margin, remaining);
    }
    // With margin 50000, quota 30000 and deduction 10000, 20000 remains. A negative margin gets
    // past the tests above and is caught by the sign test below; a remainder of 0 goes on and buys
    // zero lots.
    if (deduct) result -= *deduct;
    if (calc::isBelowZero(result)) {
        msg = kNoMargin;
        return false;
    }
    return true;
}

int64_t CCreditAccountCalculator::getFinanceBuyVolume(const CalcParameter& param, std::string& msg, double* funds,
                                                      double* deduct) const {
    double available = 0;
    if (!marginFunds(param, msg, funds, deduct, &CCreditAccountDetailV2::m_dFinEnableQuota, "融资可用额度为0!",
                     available))
        return 0;
    double price = 0;
    if (!resolvePrice(param, msg, price)) return 0;
    // For example, 20000 at 12.34 gives 1620 after truncation, and 1600 with a lot of 100.
    return calc::wholeLots(available, price, calc::lotSize(param.m_strMarket, param.m_strCode));
}

int64_t CCreditAccountCalculator::getShortSellVolume(const CalcParameter& param, std::string& msg, double* funds,
                                                     double* deduct, int queryMode) const {
    double available = 0;
    if (!marginFunds(param, msg, funds, deduct, &CCreditAccountDetailV2::m_dSloEnableQuota, "融券可用额度为0!",
                     available))
        return 0;
    double price = 0;
    if (!resolvePrice(param, msg, price)) return 0;
    int64_t volume = calc::wholeLots(available, price, calc::lotSize(param.m_strMarket, param.m_strCode, true));

    const auto account = accountOf(param);
    // The query mode goes into the key, so operations 21 and 1010 each ask for the lendable entry
    // of their own mode.
    const std::string key =
        CCreditSloCodeV2::genKey(marketNumber(param.m_strMarket), queryMode, account, param.m_strCode);
    boost::shared_ptr<CCreditSloCodeV2> lendable;
    // Without an entry the volume from the margin stands uncapped.
    if (DataCenter::instance()->getData(account ? account->getKey() : std::string(), key, lendable)) {
        IData::Lock lock(*lendable);
        // The cap comes after lot rounding and is not rounded again: 1600 against 1550 lendable
        // answers 1550.
        volume = std::min(volume, lendable->m_nEnableSloVolume);
        if (volume <= 0) {
            msg = "融券可融数量为0!";
            volume = 0;
        }
    }
    return volume;
}

int64_t CCreditAccountCalculator::getBuyToReturnVolume(const CalcParameter& param, std::string& msg,
                                                       double* funds) const {
    const int64_t affordable = collateralVolume(param, msg, funds);
    // Returns before the lot lookup and keeps any message collateralVolume wrote.
    if (affordable == 0) return 0;
    // An unset request is the largest int64, so the minimum then picks the affordable volume.
    // Requesting 1050 with 3000 affordable gives 1000 for a lot of 100, and 1050 where the
    // instrument is exempt from the lot rule.
    const int64_t volume =
        calc::roundToLot(std::min(param.m_nVolume, affordable), calc::lotSize(param.m_strMarket, param.m_strCode, true));
    return volume > 0 ? volume : 0;
}

int64_t CCreditAccountCalculator::getSellToRepayVolume(const CalcParameter& param, std::string& msg) const {
    // Sellable 800 against a requested 1000 answers 800, as does an unset request. No lot rounding
    // is applied, and a negative request ends as 0.
    const int64_t volume = std::min(getSellVolume(param, msg), param.m_nVolume);
    return volume > 0 ? volume : 0;
}

}  // namespace kdservice
