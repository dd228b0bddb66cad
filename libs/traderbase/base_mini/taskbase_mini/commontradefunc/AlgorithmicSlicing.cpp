/*
 * Works out the next slice of an algorithmic order and sends it. algorithmTrade runs the checks,
 * obtains the remaining volume and the price, lets getOrderNum size the slice and passes the
 * result to sendSlice. getOrderNum takes a starting volume from baseVolume, then scales, rounds
 * and bounds it before it looks up the operations to place. Results travel through reference
 * parameters, while a returned text that is not empty stops the run before anything is sent.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/SliceSteps.h"
#include "taskimp/TaskImp.h"

#include "recordhub/DataHelper.h"
#include "recordhub/PriceTypes.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kdservice {

namespace {

const char* const ALGORITHM_TRADE = "kdservice::CCommonTradeFunc::algorithmTrade";

// A limit price of the quote that bounds the day's prices.
bool isLimitSet(double price) { return price > 0 && !isAbsentValue(price); }

}  // namespace

// Gives the volume a slice starts from, before rate, unit and bounds are applied by getOrderNum.
// Without a quote the answer is 0 even for the types that never read one, such as the fixed volume
// of type 10.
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
        // The slice shrinks by one step per counted order: a maximum of 1000 with step 200 gives
        // 400 at a count of 3, and 0 from a count of 5 on. Both factors are widened first so that
        // the product is formed in 64 bits.
        case 16: {
            const int64_t shrunk = int64_t{param->m_nSingleNumMax} - int64_t{param->m_nSingleNumStep} * getOrderCount(orders);
            return std::min(std::max<int64_t>(shrunk, 0), remaining);
        }
        // An unknown type also yields 0, which getOrderNum may still raise to one trading unit.
        default: return 0;
    }
}

double CCommonTradeFunc::adjustAlgorithmPrice(double price, const boost::shared_ptr<CPriceData>& quote,
                                              const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders) {
    if (!needAdjustPrice(param->m_eOperationType)) return price;
    const EPriceType priceType = param->m_ePriceType;
    // The extra price applies from a count of m_nSuperPriceStart - 1 onwards, so a start of 1
    // already covers the first order. With start 3, value 0.02 and a buy at 10.00, a count of 1
    // leaves 10.00 and a count of 2 gives 10.02; a sell would go down to 9.98.
    if (!isMarketPrice(priceType) && !isFixPriceType(priceType) && isSet(param->m_nSuperPriceStart) &&
        getOrderCount(orders) >= int64_t{param->m_nSuperPriceStart} - 1 && !isAbsentValue(param->m_dSuperPriceValue)) {
        price += DataHelper::isBuy(param->m_eOperationType) ? param->m_dSuperPriceValue : -param->m_dSuperPriceValue;
    }
    // Clamping comes after the extra price, which could otherwise push the order past the day's
    // limits: 11.02 against an upper limit of 11.00 becomes 11.00. The lock covers both reads of
    // the quote and is released before the price is rounded.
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

// Sizes the slice and fills operations. An empty text means that the caller may go on; direction,
// offsetFlag and slice are written only once an operation has been found, so they keep the
// caller's values on the earlier returns. remaining is read but not changed.
std::string CCommonTradeFunc::getOrderNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                          const boost::shared_ptr<CPriceData>& previousQuote,
                                          const boost::shared_ptr<CPriceData>& quote, int64_t& remaining,
                                          double& price, EEntrustBS& direction, EOffset_Flag_Type& offsetFlag,
                                          int64_t& slice, const boost::shared_ptr<TaskImp>& task,
                                          const OrderMap& orders, std::vector<SOperation>& operations) {
    const std::string tag = paramLogTag(param);
    const int64_t rest = remaining;
    if (rest <= 0) return tag + " 剩余委托量为0!";
    // INT_MAX serves as the mark of an invalid volume; truncatedCount, for one, returns it for
    // money that is not a number, and it reaches this point through volume type 12.
    int64_t volume = baseVolume(param, previousQuote, quote, rest, task, orders);
    // A rate that is not a number makes no volume: it is refused as one, never cast.
    if (static_cast<int32_t>(volume) == INT_MAX || std::isnan(param->m_dVolumeRate)) return tag + " 单笔委托数量非法!";
    if (!isAbsentValue(param->m_dVolumeRate)) {
        // Clamped before the cut to whole numbers: a deep book or a large rate stays a volume.
        const double scaled = static_cast<double>(volume) * param->m_dVolumeRate + 0.5;
        // Adding 0.5 before the cut rounds to the nearest whole number: 251 at a rate of 0.5 gives
        // 126. The comparison with rest comes first, so the cast sees only values between 0 and
        // rest.
        volume = scaled <= 0 ? 0 : scaled >= static_cast<double>(rest) ? rest : static_cast<int64_t>(scaled);
    }

    const int64_t unit = sliceTradeUnit(param);
    const bool oddLots = tradesOddLots(param->m_strMarket, param->m_strCode);
    if (oddLots) {
        if (DataHelper::isBuy(param->m_eOperationType)) {
            // A buy never starts below one unit, whereas a sale may when less than a unit is left:
            // with unit 200 and rest 150, a volume of 50 becomes 150.
            volume = std::max(volume, unit);
        } else if (volume < unit) {
            volume = rest >= unit ? unit : std::max(volume, rest);
        }
        // With unit 200 and rest 500, a volume of 350 would strand 150, so the slice becomes 500.
        if (rest - volume < unit) volume = rest;  // a tail below one unit joins this slice
    } else if (DataHelper::isNewRulesBond(param->m_strMarket, param->m_strCode, param->m_eOperationType,
                                          EBondTradeType(1))) {
        KD_TASK_LOG(utils::LOG_INFO, "kdservice::CCommonTradeFunc::getOrderNum", task ? task->logTag() : std::string(),
                    "[getOrderNum] get Bond Trade Info failed, market = {0}, code = {1}, opt = {2}.", param->m_strMarket,
                    param->m_strCode, static_cast<int>(param->m_eOperationType));
    } else {
        // The nearest whole number of units, at least one.
        const auto units = static_cast<int64_t>(static_cast<double>(volume) / static_cast<double>(unit) + 0.5);
        // With unit 100, a volume of 250 becomes 300, and 30 rounds to zero units and is raised to
        // 100.
        volume = std::max(unit * units, unit);
    }
    // Avoids leaving a small tail: with rest 1000, volume 900 and a minimum remainder of 200, the
    // slice takes all 1000. The single-order maximum below may still cut it again.
    if (param->m_eVolumeType == 11 && isSet(param->m_nMinRemainVolume) && rest - volume < param->m_nMinRemainVolume)
        volume = rest;
    if (isSet(param->m_nSingleNumMax) && volume > param->m_nSingleNumMax) volume = param->m_nSingleNumMax;
    // Tested after the maximum, so the minimum wins if the two conflict; the cap at rest comes
    // last and overrides both.
    if (isSet(param->m_nSingleNumMin) && volume < param->m_nSingleNumMin) volume = param->m_nSingleNumMin;
    const int64_t bounded = std::min(rest, volume);

    const std::string text = findSliceOperations(param, quote, price, operations, orders);
    if (operations.empty()) return text;

    // Operations 19 and 1044 are flagged to firstOperationSlice, which also receives the full rest
    // besides the bounded volume.
    const bool sellsTheLast = param->m_eOperationType == 19 || param->m_eOperationType == 1044;
    const SOperation& first = operations.front();
    direction = EEntrustBS(first.m_eEntrustBS);
    offsetFlag = first.m_nOffsetFlag;
    // Just the front operation determines this slice; any further ones stay in operations for the
    // caller.
    slice = firstOperationSlice(first, bounded, unit, oddLots, sellsTheLast, rest);
    return text;
}

// Every early return hands back the stop text without calling callback, which is moved on only in
// the final sendSlice. The order of the checks matters: task is dereferenced for its price
// parameters only after checkSliceTask has let the run through, and getOrderNum needs the
// remaining volume and price found before it.
std::string CCommonTradeFunc::algorithmTrade(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                             const boost::shared_ptr<CPriceData>& quote,
                                             const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                             int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                             std::vector<SOperation>& operations, int64_t volumeFloor,
                                             const boost::shared_ptr<CPriceData>& previousQuote) {
    const SliceRun run(ALGORITHM_TRADE, param, task, outcome);
    if (auto stop = checkSliceTask(run)) return *stop;
    if (auto stop = checkSliceLimits(run, orders)) return *stop;
    if (auto stop = checkSliceWindow(run)) return *stop;
    int64_t remaining = 0;
    if (auto stop = sliceRemaining(run, orders, volumeFloor, remaining)) return *stop;
    double price = 0.0;
    // Depends on market and code as well as on the price type, so a market price type can still be
    // handled as a priced order where the instrument does not support it.
    const bool marketOrder = isSupportMarketPrice(param->m_strMarket, param->m_strCode, param->m_ePriceType);
    if (auto stop = slicePrice(run, quote, orders, task->getAutoPriceParam(), !marketOrder, price)) return *stop;

    EEntrustBS direction = ENTRUST_BUY;
    EOffset_Flag_Type offsetFlag = OFFSET_FLAG_48;
    int64_t slice = 0;
    const std::string reason = getOrderNum(param, previousQuote, quote, remaining, price, direction, offsetFlag, slice,
                                           task, orders, operations);
    if (!reason.empty()) return run.finish(1, reason);
    if (auto stop = checkSliceUnit(run, orders, slice, remaining)) return *stop;

    const std::string unitWord = getCodeUnit(param->m_strMarket, param->m_strCode);
    const std::string text = marketOrder && isMarketPrice(param->m_ePriceType)
                                 ? fmt::format("市价委托{0}{1}!", slice, unitWord)
                                 : fmt::format("{0:#.4f}委托{1}{2}!", price, slice, unitWord);
    return sendSlice(run, quote, std::move(callback), placedOrder, direction, offsetFlag, slice, price, text);
}

}  // namespace kdservice
