#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/HostClock.h"
#include "commontradefunc/InstrumentLookup.h"
#include "taskfunc/TaskFunc.h"
#include "taskimp/TaskImp.h"

#include "recordhub/DataHelper.h"
#include "recordhub/OrderDetailHelper.h"
#include "recordhub/PriceDataHelper.h"
#include "recordhub/PriceTypes.h"
#include "tbfunc/InstrumentClassification.h"
#include "tradeunit/TradeUnit.h"

#include <boost/make_shared.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <climits>

namespace kdservice {

namespace {

const char* const ALGORITHM_TRADE = "kdservice::CCommonTradeFunc::algorithmTrade";

bool isSet(int value) { return value != INT_MAX; }

// A limit price of the quote that bounds the day's prices.
bool isLimitSet(double price) { return price > 0 && !isAbsentValue(price); }

std::string logTagOf(const boost::shared_ptr<TaskImp>& task) { return task ? task->logTag() : std::string(); }

// Instruments traded in any volume: the base library's odd-lot kind and the Beijing market.
bool tradesOddLots(const std::string& market, const std::string& code) {
    return isTypedStock(1172, market, code, "") || market == "BJ";
}

// The trade unit as a divisor; a unit below 1 is taken as 1.
int64_t tradeUnit(const boost::shared_ptr<CCodeOrderParam>& param) {
    return std::max(1, getTradeMinUnit(param->m_strMarket, param->m_strCode, param->m_eOperationType));
}

}  // namespace

std::string validTimeText(int seconds) { return isSet(seconds) ? secondToString(seconds) : "--"; }

int64_t CCommonTradeFunc::baseVolume(const boost::shared_ptr<CCodeOrderParam>& param,
                                     const boost::shared_ptr<CPriceData>& previousQuote,
                                     const boost::shared_ptr<CPriceData>& quote, int64_t remaining,
                                     const boost::shared_ptr<TaskImp>& task, const OrderMap& orders) {
    if (!quote) return 0;
    const int type = param->m_eVolumeType;
    // The depth ladder from the fifth ask down to the fifth bid: 0 the whole ask side, 9 the whole bid side.
    if (type >= 0 && type <= 4) return getTagVolume(quote, false, 5 - type);
    if (type >= 5 && type <= 9) return getTagVolume(quote, true, type - 4);
    switch (type) {
        case 10: return param->m_nVolume;
        case 11: return remaining;
        case 12: return getPositionNum(param, task);
        case 13: return getRealTradeVolume(previousQuote, quote);
        case 16: {
            const int64_t shrunk = int64_t{param->m_nSingleNumMax} - int64_t{param->m_nSingleNumStep} * getOrderCount(orders);
            return std::min(std::max<int64_t>(shrunk, 0), remaining);
        }
        default: return 0;
    }
}

double CCommonTradeFunc::adjustAlgorithmPrice(double price, const boost::shared_ptr<CPriceData>& quote,
                                              const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders) {
    if (!needAdjustPrice(param->m_eOperationType)) return price;
    const EPriceType priceType = param->m_ePriceType;
    if (!isMarketPrice(priceType) && !isFixPriceType(priceType) && isSet(param->m_nSuperPriceStart) &&
        getOrderCount(orders) >= int64_t{param->m_nSuperPriceStart} - 1 && !isAbsentValue(param->m_dSuperPriceValue)) {
        price += DataHelper::isBuy(param->m_eOperationType) ? param->m_dSuperPriceValue : -param->m_dSuperPriceValue;
    }
    if (quote && !isMarketPrice(priceType)) {
        IData::Lock lock(*quote);
        if (isLimitSet(quote->m_dUpStopPrice) && price - quote->m_dUpStopPrice > 1e-5) {
            price = quote->m_dUpStopPrice;
        } else if (isLimitSet(quote->m_dDownStopPrice) && price - quote->m_dDownStopPrice < -1e-5) {
            price = quote->m_dDownStopPrice;
        }
    }
    return getPriceByPrecision(param->m_strMarket, param->m_strCode, price);
}

std::string CCommonTradeFunc::getOrderNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                          const boost::shared_ptr<CPriceData>& previousQuote,
                                          const boost::shared_ptr<CPriceData>& quote, int64_t& remaining,
                                          double& price, EEntrustBS& direction, EOffset_Flag_Type& offsetFlag,
                                          int64_t& slice, const boost::shared_ptr<TaskImp>& task,
                                          const OrderMap& orders, std::vector<SOperation>& operations) {
    const std::string tag = paramLogTag(param);
    const int64_t rest = remaining;
    if (rest <= 0) return tag + " 剩余委托量为0!";
    int64_t volume = baseVolume(param, previousQuote, quote, rest, task, orders);
    if (static_cast<int32_t>(volume) == INT_MAX) return tag + " 单笔委托数量非法!";
    if (!isAbsentValue(param->m_dVolumeRate)) {
        // Clamped before the cut to whole numbers: a deep book or a large rate stays a volume.
        const double scaled = static_cast<double>(volume) * param->m_dVolumeRate + 0.5;
        volume = scaled <= 0 ? 0 : scaled >= static_cast<double>(rest) ? rest : static_cast<int64_t>(scaled);
    }

    const int64_t unit = tradeUnit(param);
    const bool oddLots = tradesOddLots(param->m_strMarket, param->m_strCode);
    if (oddLots) {
        if (DataHelper::isBuy(param->m_eOperationType)) {
            volume = std::max(volume, unit);
        } else if (volume < unit) {
            volume = rest >= unit ? unit : std::max(volume, rest);
        }
        if (rest - volume < unit) volume = rest;  // a tail below one unit joins this slice
    } else if (DataHelper::isNewRulesBond(param->m_strMarket, param->m_strCode, param->m_eOperationType,
                                          EBondTradeType(1))) {
        KD_TASK_LOG(utils::LOG_INFO, "kdservice::CCommonTradeFunc::getOrderNum", logTagOf(task),
                    "[getOrderNum] get Bond Trade Info failed, market = {0}, code = {1}, opt = {2}.", param->m_strMarket,
                    param->m_strCode, static_cast<int>(param->m_eOperationType));
    } else {
        // The nearest whole number of units, at least one.
        const auto units = static_cast<int64_t>(static_cast<double>(volume) / static_cast<double>(unit) + 0.5);
        volume = std::max(unit * units, unit);
    }
    if (param->m_eVolumeType == 11 && isSet(param->m_nMinRemainVolume) && rest - volume < param->m_nMinRemainVolume)
        volume = rest;
    if (isSet(param->m_nSingleNumMax) && volume > param->m_nSingleNumMax) volume = param->m_nSingleNumMax;
    if (isSet(param->m_nSingleNumMin) && volume < param->m_nSingleNumMin) volume = param->m_nSingleNumMin;
    const int64_t bounded = std::min(rest, volume);

    std::string text;
    if (operations.empty()) {
        const double queryPrice =
            quote && isMarketPrice(param->m_ePriceType)
                ? CPriceDataHelper::getPriceForCalc(quote, param->m_ePriceType, param->m_eOperationType, 0, nullptr,
                                                    false, false)
                : price;
        text = getOperations(param, queryPrice, operations, orders);
    }
    if (operations.empty()) return text;

    const SOperation& first = operations.front();
    direction = EEntrustBS(first.m_eEntrustBS);
    offsetFlag = first.m_nOffsetFlag;
    int64_t chosen = std::min(bounded, first.m_nVolume);
    const bool sellsTheLast = (param->m_eOperationType == 19 || param->m_eOperationType == 1044) && chosen == rest;
    if (chosen > unit && !oddLots && !sellsTheLast) chosen = unit * (chosen / unit);
    // An order's volume is 32-bit: at most the whole units below its largest value.
    if (chosen > INT_MAX) chosen = oddLots ? INT_MAX : unit * (INT_MAX / unit);
    slice = chosen;
    return text;
}

std::string CCommonTradeFunc::algorithmTrade(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                             const boost::shared_ptr<CPriceData>& quote,
                                             const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                             int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                             std::vector<SOperation>& operations, int64_t volumeFloor,
                                             const boost::shared_ptr<CPriceData>& previousQuote) {
    const std::string taskTag = logTagOf(task);
    const std::string tag = paramLogTag(param);
    const auto finish = [&](int code, const std::string& text) {
        outcome = code;
        KD_TASK_LOG(utils::LOG_INFO, ALGORITHM_TRADE, taskTag, "{0}", text);
        return text;
    };
    // Slices are sent through their task: without one there is nobody to send them.
    if (!task) return finish(0, tag + " 任务为空, 停止下单!");

    if (isSet(param->m_nMaxCancelCount) && getCancelCount(orders) >= param->m_nMaxCancelCount)
        return finish(0, fmt::format("{0} 超过最大撤单次数限制{1}!", tag, param->m_nMaxCancelCount));
    if (isSet(param->m_nMaxOrderCount) && getOrderCount(orders) >= param->m_nMaxOrderCount)
        return finish(0, fmt::format("{0} 超过最大委托次数限制{1}!", tag, param->m_nMaxOrderCount));

    const int now = static_cast<int>(hostNowSeconds());
    const auto windowText = [&](const char* form) {
        return fmt::format(fmt::runtime(form), tag, validTimeText(now), validTimeText(param->m_nValidTimeStart),
                           validTimeText(param->m_nValidTimeEnd));
    };
    if (isSet(param->m_nValidTimeEnd) && now > param->m_nValidTimeEnd)
        return finish(0, windowText("{0} 当前时间{1}超出有效时间范围[{2}-{3}]!"));
    if (isSet(param->m_nValidTimeStart) && now < param->m_nValidTimeStart)
        return finish(1, windowText("{0} 当前时间{1}不在有效时间范围[{2}-{3}]!"));

    if (isCheckExchange() && !(getAccountMarketTradeStatus(param->m_accountInfo, param->m_strMarket, param->m_strCode,
                                                           param->m_eOperationType) &
                               TRADE_STATUS_ORDER)) {
        return finish(1, fmt::format("{0} 交易所{1}当前状态[{2}]不接受委托申报, 暂缓报单!", tag, param->m_strMarket,
                                     getAccountMarketTradeStatusString(param->m_accountInfo, param->m_strMarket,
                                                                       param->m_strCode)));
    }

    const std::string unitWord = getCodeUnit(param->m_strMarket, param->m_strCode);
    const int64_t ordered = getOrderedVolume(orders);
    int64_t remaining = std::max(volumeFloor, param->m_nVolume) - ordered;
    if (remaining <= 0) return finish(1, fmt::format("{0} {1}{2}已全部委托!", tag, param->m_nVolume, unitWord));
    KD_TASK_LOG(utils::LOG_INFO, ALGORITHM_TRADE, taskTag, "{0} total {1} ordered {2}", tag, param->m_nVolume, ordered);

    double price = 0.0;
    double rawPrice = 0.0;
    std::string error;
    if (!getOrderPrice(param, quote, price, rawPrice, error, task->getAutoPriceParam()))
        return finish(1, error);
    price = adjustAlgorithmPrice(rawPrice, quote, param, orders);

    const int operation = param->m_eOperationType;
    if (operation != 51 && operation != 52 &&
        !isSupportMarketPrice(param->m_strMarket, param->m_strCode, param->m_ePriceType) &&
        !isInRegion(price, param->m_dPriceRangeMin, param->m_dPriceRangeMax)) {
        const auto instrument = findInstrument(param->m_strMarket, param->m_strCode);
        const int digits = instrument ? getPriceTickDigits(instrument->m_dPriceTick) : 4;
        return finish(1, fmt::format("{0} 当前委托价{1:#.{4}f}超出区间[{2:#.{4}f} , {3:#.{4}f}]", tag, price,
                                     param->m_dPriceRangeMin, param->m_dPriceRangeMax, digits));
    }

    EEntrustBS direction = ENTRUST_BUY;
    EOffset_Flag_Type offsetFlag = OFFSET_FLAG_48;
    int64_t slice = 0;
    const std::string reason = getOrderNum(param, previousQuote, quote, remaining, price, direction, offsetFlag, slice,
                                           task, orders, operations);
    if (!reason.empty()) return finish(1, reason);
    const int64_t unit = tradeUnit(param);
    if (slice < unit) {
        const bool allFinished = std::all_of(orders.begin(), orders.end(),
                                             [](const auto& entry) { return COrderDetailHelper::completed(entry.second); });
        const bool lastSell = operation == 19 && slice != 0;
        if (!allFinished || remaining >= unit) {
            return finish(1, fmt::format("{0} 可委托量{1}小于最小委托单位[{2}], 暂缓下单!", tag, slice, unit));
        }
        if (!lastSell) return finish(0, fmt::format("{0} 可委托量{1}小于最小委托单位[{2}], 停止下单!", tag, slice, unit));
    }

    KD_TASK_LOG(utils::LOG_INFO, ALGORITHM_TRADE, taskTag, "{0} num {1} price {2:#.4f}", tag, slice, price);
    auto order = boost::make_shared<COrderInfo>();
    order->m_eEntrustBS = direction;
    order->m_nOffsetFlag = offsetFlag;
    order->m_nVolume = static_cast<int>(slice);
    order->m_dPrice = price;
    order->m_dCancelDelay = param->m_dCancelDelay;
    genOrderInfo(order, param);
    KD_TASK_LOG(utils::LOG_INFO, ALGORITHM_TRADE, taskTag, "try order, {0}", COrderDetailHelper::getLogString(order));

    task->order_async(order, [callback](boost::shared_ptr<IData> record, const utils::KDError& result) {
        if (callback) callback(std::move(record), result);
    });
    placedOrder = order;

    int errorId = 0;
    std::string errorMsg;
    {
        // The reply may already have run on the host's thread.
        IData::Lock lock(*order);
        errorId = order->m_nErrorId;
        errorMsg = order->m_strErrorMsg;
    }
    if (errorId != 0 && !errorMsg.empty()) {
        outcome = 2;
        KD_TASK_LOG(utils::LOG_ERROR, ALGORITHM_TRADE, taskTag, "order fail, {0}", errorMsg);
        return errorMsg;
    }
    outcome = 3;
    const std::string text =
        isSupportMarketPrice(param->m_strMarket, param->m_strCode, param->m_ePriceType) && isMarketPrice(param->m_ePriceType)
            ? fmt::format("市价委托{0}{1}!", slice, unitWord)
            : fmt::format("{0:#.4f}委托{1}{2}!", price, slice, unitWord);
    return logOrderInfo(param, quote, order, task, text);
}

}  // namespace kdservice
