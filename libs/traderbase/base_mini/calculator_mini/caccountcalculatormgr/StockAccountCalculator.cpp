/*
 * Computes orderable volumes for a stock account: the instrument must exist, then the operation
 * number selects a buy from funds, a sell from the position, or the requested volume as it stands.
 * Buys are worked out here, while sells use the inherited position lookup. The deduction argument
 * plays no part in any of them.
 */
#include "caccountcalculatormgr/StockAccountCalculator.h"

#include "caccountcalculatormgr/CalcNumbers.h"

#include "recordhub/DataCenter.h"

namespace kdservice {
namespace {

enum class StockCalculation { Buy, Sell, Requested };

// An operation missing from both lists falls to Requested and gets no funds or position check, so
// a new buy or sell operation must be added here.
StockCalculation calculationOf(int operation) {
    switch (operation) {
        case 18: case 57: case 59: case 61: case 63: case 1043: case 1037: case 1052:
        case 1126: case 1128: case 1132: case 1134: case 1138: case 1140: case 1144: case 1148: case 1150: case 1152:
            return StockCalculation::Buy;
        case 19: case 58: case 60: case 62: case 64: case 1044: case 1038: case 1026: case 1053:
        case 1127: case 1130: case 1133: case 1136: case 1139: case 1142: case 1146: case 1149: case 1151: case 1153:
            return StockCalculation::Sell;
        default:
            return StockCalculation::Requested;
    }
}

}  // namespace

CStockAccountCalculator::~CStockAccountCalculator() = default;

int64_t CStockAccountCalculator::getCanOrderVolume(const CalcParameter& param, std::string& msg, double* funds,
                                                   double*) {
    // Comes before the operation is classified, so an unknown instrument fails even for operations
    // that just echo the requested volume. As that volume is also returned on failure, the message
    // is what tells the two apart.
    if (!DataCenter::instance()->getInstrument(param.m_strMarket, param.m_strCode)) {
        msg = "合约不存在";
        return calc::requestedOrZero(param.m_nVolume);
    }
    switch (calculationOf(param.m_eOperationType)) {
        case StockCalculation::Buy:
            return getBuyVolume(param, msg, funds);
        case StockCalculation::Sell:
            return getSellVolume(param, msg);
        case StockCalculation::Requested:
            break;
    }
    return param.m_nVolume;
}

int64_t CStockAccountCalculator::getBuyVolume(const CalcParameter& param, std::string& msg,
                                              const double* funds) const {
    double available = 0;
    if (funds) {
        available = *funds;
    } else {
        const auto account = accountOf(param);
        const auto detail =
            DataCenter::instance()->getAccountDetail(account ? account->getKey() : std::string());
        if (!detail) {
            msg = "获取资金数据失败!";
            return calc::requestedOrZero(param.m_nVolume);
        }
        IData::Lock lock(*detail);
        available = detail->m_dAvailable;
    }
    // Only a figure read from the record can count as unset. A given DBL_MAX acts as unlimited
    // funds: at price 10 the quotient saturates to 9223372036854775807, and a lot of 100 makes it
    // 9223372036854775800. Funds of 0 pass and buy zero lots without the funds message.
    if ((!funds && calc::isUnset(available)) || calc::isBelowZero(available)) {
        msg = "可用资金为0!";
        return 0;
    }
    double price = 0;
    if (!resolvePrice(param, msg, price)) return 0;
    // For example, 10000 at 9.87 truncates to 1013, and a lot of 100 leaves 1000.
    return calc::wholeLots(available, price, calc::lotSize(param.m_strMarket, param.m_strCode));
}

}  // namespace kdservice
