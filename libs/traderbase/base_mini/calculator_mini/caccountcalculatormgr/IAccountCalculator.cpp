/*
 * Supplies the lookups that the account calculators share: the account behind a request, the
 * sellable volume of its position, and a usable price. Each works from the request and from
 * process-wide centres, and keeps nothing between calls. Selling needs only the position, while
 * buy-type calculations call resolvePrice before dividing funds by the price, which keeps zero,
 * negative and NaN divisors out.
 */
#include "caccountcalculatormgr/IAccountCalculator.h"

#include "caccountcalculatormgr/CalcNumbers.h"

#include "dealrecs/Positions.h"
#include "recordhub/DataCenter.h"
#include "recordhub/PriceDataHelper.h"
#include "recordhub/PriceTypes.h"
#include "tbfunc/TraderCenter.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <boost/pointer_cast.hpp>

namespace kdservice {
namespace {

constexpr int kLongSide = 48;  // the character "0"

}  // namespace

IAccountCalculator::IAccountCalculator(const boost::shared_ptr<CAccountInfo>&, CAccountCalculatorMgr*, int, bool) {}

IAccountCalculator::~IAccountCalculator() = default;

bool IAccountCalculator::getCanOrderVolume(const std::vector<CalcParameter>&, std::vector<int64_t>&, std::string&) {
    return false;
}

boost::shared_ptr<CAccountInfo> IAccountCalculator::accountOf(const CalcParameter& param) {
    return boost::dynamic_pointer_cast<CAccountInfo>(param.m_pAccount);
}

int IAccountCalculator::marketNumber(const std::string& market) {
    return utils::CSingletonT<StockTypeCenter>::instance()->getMarketEnumFromString(market);
}

int64_t IAccountCalculator::getSellVolume(const CalcParameter& param, std::string& msg) const {
    const auto account = accountOf(param);
    // A request without account is still looked up, under an empty account key, instead of being
    // refused here.
    const std::string accountKey = account ? account->getKey() : std::string();
    const std::string key =
        CPosition::genKey(marketNumber(param.m_strMarket), param.m_nReserved3, param.m_strCode, account, kLongSide);
    boost::shared_ptr<CPosition> position;
    if (!DataCenter::instance()->getData(accountKey, key, position)) {
        msg = "未找到对应持仓!";
        return 0;
    }
    int64_t sellable = 0;
    {
        // The lock covers only the copy; the test and the message below work on the local value.
        IData::Lock lock(*position);
        sellable = position->m_nCanUseVolume;
    }
    // A negative figure is as good as none: an order cannot sell it.
    if (sellable <= 0) {
        msg = "可卖数量为0!";
        return 0;
    }
    return sellable;
}

// The price is written even when the result is false, so callers must check the result first. A
// negative request price is neither unset nor zero, so no quote is asked for and the last test
// refuses it.
bool IAccountCalculator::resolvePrice(const CalcParameter& param, std::string& msg, double& price) {
    price = param.m_dPrice;
    if ((calc::isUnset(price) || calc::isZero(price)) && !isFixPriceType(param.m_ePriceType)) {
        const auto account = accountOf(param);
        const auto primitive = TraderCenter::instance()->getPrimitive();
        // With no primitive or no account the quote stays empty, and whatever price the helper
        // then gives faces the same tests as a quoted one.
        const auto quote = primitive && account
                               ? primitive->queryQuote(account->m_nPlatformID, param.m_strMarket, param.m_strCode)
                               : boost::shared_ptr<CPriceData>();
        price = CPriceDataHelper::getPriceForCalc(quote, param.m_ePriceType, param.m_eOperationType, 0,
                                                  boost::shared_ptr<CAutoPriceParam>(), false, false);
        // The price rule answers DBL_MAX where the quote has no price: no price to reckon with.
        if (calc::isUnset(price)) price = 0;
    }
    // Written as a negated comparison because NaN would slip through "price <= 0". The tolerance
    // test also refuses tiny positive prices such as 0.000005, which would inflate the volume.
    if (!(price > 0) || calc::isZero(price)) {  // a price that is not a number included
        msg = "下单价格错误!";
        return false;
    }
    return true;
}

}  // namespace kdservice
