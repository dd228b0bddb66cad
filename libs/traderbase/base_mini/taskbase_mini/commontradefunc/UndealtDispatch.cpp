/*
 * Sends the undealt rest of an order again as a new trade through algorithmTrade. Both dispatch
 * functions first ask undealtRefusal, then copy the task parameter, turn the copy into one for the
 * rest and hand it on. dispatchUndeal keeps the task's price band and passes the earlier orders
 * and the task's volume along. dispatchUndealed opens the band, uses the separate super price for
 * undealt orders and starts from an empty order map.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "tradeunit/TradeUnit.h"

#include <boost/make_shared.hpp>

namespace kdservice {

namespace {

// The upper end of the open price band of a re-dispatch without the task's band.
constexpr double OPEN_BAND_HIGH = 9999999.0;

// The fields both re-dispatch parameters take from their task parameter.
void copyTaskFields(CCodeOrderParam& target, const CCodeOrderParam& source) {
    // The dispatch functions here pass a target that is already a full copy of the source, so this
    // list matters for a target built in another way.
    target.m_accountInfo = source.m_accountInfo;
    target.m_nAuxFlag = source.m_nAuxFlag;
    target.m_eOperationType = source.m_eOperationType;
    target.m_eOrderType = source.m_eOrderType;
    target.m_strMarket = source.m_strMarket;
    target.m_strCode = source.m_strCode;
    target.m_strAuxCode = source.m_strAuxCode;
    target.m_strAuxName = source.m_strAuxName;
    target.m_dCancelDelay = source.m_dCancelDelay;
    target.m_nMaxOrderCount = source.m_nMaxOrderCount;
    target.m_nMaxCancelCount = source.m_nMaxCancelCount;
    target.m_nSingleNumMin = source.m_nSingleNumMin;
    target.m_nSingleNumMax = source.m_nSingleNumMax;
    target.m_nValidTimeStart = source.m_nValidTimeStart;
    target.m_nValidTimeEnd = source.m_nValidTimeEnd;
    target.m_nSuperPriceStart = source.m_nSuperPriceStart;
    target.m_nMinRemainVolume = source.m_nMinRemainVolume;
    target.m_eUndealtEntrustRule = source.m_eUndealtEntrustRule;
    target.m_strRemark = source.m_strRemark;
}

// The rest as one slice: the whole of it before rounding and limits, at the rule's price type.
void setRest(CCodeOrderParam& target, const CCodeOrderParam& source, const boost::shared_ptr<COrderInfo>& order) {
    copyTaskFields(target, source);
    // The rule's value is used directly as the price type, which is why undealtRefusal turns
    // PRTP_INVALID away before this runs.
    target.m_ePriceType = source.m_eUndealtEntrustRule;
    // An order of 1000 with 300 dealt leaves 700; without an order the volume is 0. Widening first
    // keeps the subtraction in 64 bits.
    target.m_nVolume = order ? int64_t{order->m_nVolume} - order->m_nDealtVolume : 0;
    target.m_eVolumeType = 10;
    target.m_dVolumeRate = 1.0;
}

}  // namespace

// Keeps the source's price band and clears the super price. Target and source must not be null,
// while the order may be.
void CCommonTradeFunc::genUndealParam(boost::shared_ptr<CCodeOrderParam>& target,
                                      const boost::shared_ptr<CCodeOrderParam>& source,
                                      const boost::shared_ptr<COrderInfo>& order) {
    setRest(*target, *source, order);
    target->m_dPriceRangeMin = source->m_dPriceRangeMin;
    target->m_dPriceRangeMax = source->m_dPriceRangeMax;
    target->m_dSuperPriceValue = 0.0;
}

// Differs from genUndealParam in its prices alone: the band runs from 0 to OPEN_BAND_HIGH, and the
// super price is the source's one for undealt orders.
void CCommonTradeFunc::genUndealtParam(boost::shared_ptr<CCodeOrderParam>& target,
                                       const boost::shared_ptr<CCodeOrderParam>& source,
                                       const boost::shared_ptr<COrderInfo>& order) {
    setRest(*target, *source, order);
    target->m_dPriceRangeMin = 0.0;
    target->m_dPriceRangeMax = OPEN_BAND_HIGH;
    target->m_dSuperPriceValue = source->m_dUndealtSuperPriceValue;
}

namespace {

// Why the rest of the order is not sent again; empty when it may be. An absent order has no
// account to send for.
std::string undealtRefusal(const CCodeOrderParam& param, const boost::shared_ptr<COrderInfo>& order) {
    // The order of the tests decides which text the caller sees, and the null test must stay ahead
    // of the volume arithmetic that reads the order.
    if (param.m_eOrderType == ORDER_TYPE_ORDINARY) return "普通交易不支持未成委托处理";
    if (param.m_eUndealtEntrustRule == PRTP_INVALID) return "未成委托处理方式非法";
    if (!order || !order->m_accountInfo) return "账号数据为空";
    const int64_t rest = int64_t{order->m_nVolume} - order->m_nDealtVolume;
    // With a minimum unit of 100, a rest of 60 is refused and a rest of 100 passes.
    if (rest < getTradeMinUnit(param.m_strMarket, param.m_strCode, param.m_eOperationType))
        return "委托剩余量小于单笔委托最小量";
    return "";
}

}  // namespace

std::string CCommonTradeFunc::dispatchUndeal(const boost::shared_ptr<CCodeOrderParam>& param,
                                             const boost::shared_ptr<COrderInfo>& order,
                                             const boost::shared_ptr<CPriceData>& quote,
                                             const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                             int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                             const OrderMap& orders) {
    // A refusal ends the call with outcome 0 and leaves placedOrder untouched.
    const std::string refusal = undealtRefusal(*param, order);
    if (!refusal.empty()) {
        outcome = 0;
        return refusal;
    }
    // Works on a copy, so the caller's parameter keeps its own volume, price type and band for
    // later calls.
    auto rest = boost::make_shared<CCodeOrderParam>(*param);
    genUndealParam(rest, param, order);
    std::vector<SOperation> operations;
    // The volume passed beside the orders is the task's whole volume, read from param;
    // rest->m_nVolume holds just the undealt part.
    return algorithmTrade(rest, orders, quote, task, std::move(callback), outcome, placedOrder, operations,
                          param->m_nVolume, nullptr);
}

// Takes no order map, so algorithmTrade gets an empty one with a volume of 0 and cannot see
// earlier orders through these arguments.
std::string CCommonTradeFunc::dispatchUndealed(const boost::shared_ptr<CCodeOrderParam>& param,
                                               const boost::shared_ptr<COrderInfo>& order,
                                               const boost::shared_ptr<CPriceData>& quote,
                                               const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                               int& outcome, boost::shared_ptr<COrderInfo>& placedOrder) {
    const std::string refusal = undealtRefusal(*param, order);
    if (!refusal.empty()) {
        outcome = 0;
        return refusal;
    }
    // As in dispatchUndeal, the changes go to a copy; param itself is read as the source.
    auto rest = boost::make_shared<CCodeOrderParam>(*param);
    genUndealtParam(rest, param, order);
    std::vector<SOperation> operations;
    return algorithmTrade(rest, OrderMap(), quote, task, std::move(callback), outcome, placedOrder, operations, 0,
                          nullptr);
}

}  // namespace kdservice
