// The set-up of the algorithmic trade driver, its timers and the decision whether a tick places a
// slice.
#include "calgorithmtrade/CAlgorithmTrade.h"

#include "calgorithmtrade/AlgorithmTradeLog.h"

#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/CommonTradeFunc.h"
#include "commontradefunc/HostClock.h"
#include "commontradefunc/SliceSteps.h"
#include "taskfunc/TaskFunc.h"
#include "taskimp/TaskImp.h"

#include "corerecs/ExchangeStatus.h"
#include "corerecs/TradePushes.h"

#include "tbfunc/TraderCenter.h"
#include "utils/StockKey.h"

#include <climits>
#include <cmath>

namespace kdservice {
namespace {

// Prices closer than this count as equal, so a rising trigger at 10.00 is already met by a last
// price of 9.999995.
constexpr double PRICE_TOLERANCE = 1e-5;
// The volume type whose slices follow the volume traded between the last two quotes.
constexpr int VOLUME_TYPE_TICK_FOLLOWING = 13;
constexpr int BROKER_TYPE_KEEPS_OPERATIONS = 1;
constexpr int TRIGGER_RISEN_TO = 1;
constexpr int TRIGGER_FALLEN_TO = 2;
// The host is asked for a quote this long at set-up, in milliseconds.
constexpr int QUOTE_WAIT_MS = 50;

bool isZeroPrice(double price) { return std::fabs(price) < PRICE_TOLERANCE; }

bool hasValidLastPrice(const boost::shared_ptr<CPriceData>& quote) {
    return quote && !isAbsentValue(quote->m_dLastPrice);
}

// The driver keeps private copies of the quotes it is handed.
boost::shared_ptr<CPriceData> copyQuote(const boost::shared_ptr<CPriceData>& quote) {
    // An empty quote gives an empty pointer. The cast also gives one if the copy is not a
    // CPriceData, so users of m_price test it first.
    return quote ? boost::dynamic_pointer_cast<CPriceData>(quote->copy()) : boost::shared_ptr<CPriceData>();
}

}  // namespace

CAlgorithmTrade::CAlgorithmTrade() : CTrade(DATA_TYPE, TRADE_TYPE_ALGORITHM) {}

std::string CAlgorithmTrade::codeTag() const { return m_param ? CTrade::codeTag(*m_param) : "[] []"; }

void CAlgorithmTrade::destory() {}

// The returned pointer keeps the task alive for as long as the caller holds it, which is why
// callers keep it in a local for the whole method.
boost::shared_ptr<TaskImp> CAlgorithmTrade::lockTask(const char* operation) const {
    auto task = m_taskImp.lock();
    if (!task) KD_ALGO_LOG_UNTAGGED(utils::LOG_ERROR, operation, "task is NULL");
    return task;
}

TaskOrderCallback CAlgorithmTrade::orderCallback() {
    const auto trade = self();
    return [trade](const boost::shared_ptr<IData>& reply, const utils::KDError& error) {
        trade->onOrderCallback(reply, error);
    };
}

int CAlgorithmTrade::timerPeriod(double seconds, const char* what) {
    // The period is cut to whole milliseconds: 0.5 s gives 500, while 0.0004 s gives 0 and falls
    // through to the fallback. NaN fails the comparison below and ends there too. The INT_MAX
    // bound comes before the cast because converting a double beyond the int range is undefined.
    const double ms = std::trunc(seconds * 1000);
    if (ms >= 1) return ms < INT_MAX ? int(ms) : INT_MAX;
    if (!m_bPeriodWarned) {
        m_bPeriodWarned = true;
        KD_ALGO_LOG(utils::LOG_WARN, "kdservice::CAlgorithmTrade::timerPeriod", "{0} period of {1} s runs every {2} ms",
                    what, seconds, FALLBACK_PERIOD_MS);
    }
    return FALLBACK_PERIOD_MS;
}

void CAlgorithmTrade::init(const boost::shared_ptr<CCodeOrderParamList>& params) {
    const char* const operation = "kdservice::CAlgorithmTrade::init";
    const auto task = lockTask(operation);
    if (!task) return;
    if (!params || params->m_params.empty() || !params->m_params.front() || !params->m_params.front()->m_accountInfo) {
        KD_ALGO_LOG_UNTAGGED(utils::LOG_ERROR, operation, "param list is NULL");
        // Without a parameter the task has nothing to slice: it ends with the reason instead of
        // running for ever.
        task->setCompleted(true, "运行参数为空");
        return;
    }
    // Only the first parameter of the list is used.
    m_param = params->m_params.front();
    // A task without an order tag keeps ORDER_TYPE_ALGORITHM, so slice takes its default branch.
    if (const auto& tag = task->getTaskDetail()->m_pOrderTag) m_nOrderType = tag->m_nOrderType;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_mapOrders.empty()) {
            // After a restart the restored orders are taken over.
            for (const auto& order : task->getOrders())
                if (order) m_mapOrders[order->getHashKey(0)] = order;
            // Restored orders count as the first order already placed, so a restarted task skips
            // the trigger and tick volume conditions in onTimer.
            m_bOrdered = !m_mapOrders.empty();
        }
        // This check stands before the subscriptions and timers: a task whose restored orders
        // already cover its volume ends here with nothing registered.
        if (CCommonTradeFunc::getBusinessNum(m_mapOrders) >= m_param->m_nVolume) {
            task->setCompleted(false, "");
            KD_ALGO_LOG(utils::LOG_INFO, operation, "task already completed");
            return;
        }
    }
    const int platform = m_param->m_accountInfo->m_nPlatformID;
    const auto trade = self();
    task->subscribePrice(platform, m_param->m_strMarket, m_param->m_strCode,
                         [trade](boost::shared_ptr<CPriceData> quote) { trade->onPriceData(quote); });
    // m_prePrice stays empty here. If this call yields a quote, the first push completes the pair
    // that the tick volume checks compare; otherwise it takes two pushes.
    m_price = copyQuote(task->getPrice(platform, m_param->m_strMarket, m_param->m_strCode, QUOTE_WAIT_MS));
    task->subscribe(COrderInfo::TYPE_ID, [trade](boost::shared_ptr<IData> push) { trade->onOrderInfo(push); });
    task->subscribe(CCancelError::TYPE_ID, [trade](boost::shared_ptr<IData> push) { trade->onCancelError(push); });
    task->subscribe(CExchangeStatus::TYPE_ID, [trade](boost::shared_ptr<IData> push) { trade->onExchangeStatus(push); });

    const double nowMs = hostNowSecondsDouble() * 1000;
    const int startTime = m_param->m_nValidTimeStart;
    // The seconds are widened to double before the multiplication, since a present-day epoch time
    // times 1000 does not fit an int.
    if (isSet(startTime) && double(startTime) * 1000 > nowMs) {
        // The extra millisecond makes up for the fraction lost in the cast to int. With the start
        // at 1,000,000 ms and the clock at 999,400.5 ms the wait is 600.5, cut to 600, which ends
        // at 1,000,000.5 and not just before the start.
        const double wait = double(startTime) * 1000 - nowMs + 1;
        task->startTimer(wait < INT_MAX ? int(wait) : INT_MAX, true, [trade] { trade->start(); });
        task->reportRunningStatus(fmt::format("{0} 当前时间{1}不在有效时间范围[{2}-{3}]", codeTag(),
                                              validTimeText(int(nowMs / 1000)), validTimeText(startTime),
                                              validTimeText(m_param->m_nValidTimeEnd)));
        return;
    }
    start();
}

void CAlgorithmTrade::start() {
    const auto task = lockTask("kdservice::CAlgorithmTrade::start");
    if (!task) return;
    // From here on onPriceData may drive a tick itself; until then quotes are only stored, so a
    // push cannot slice while the start timer is pending.
    m_bStarted = true;
    // The first tick runs at once, because the repeating timer below first fires after a full
    // interval.
    onTimer();
    const auto trade = self();
    task->startTimer(timerPeriod(m_param ? m_param->m_dPlaceOrderInterval : 0, "slice"), false,
                     [trade] { trade->onTimer(); });
}

// One tick passes its gates in order: running status, parameters, price, unused tick, start
// conditions. A tick stopped by the price, tick or start gate is simply dropped, and the repeating
// timer tries again. Quote and exchange-status pushes enter here too, so they meet the same gates.
void CAlgorithmTrade::onTimer() {
    const char* const operation = "kdservice::CAlgorithmTrade::onTimer";
    const auto task = lockTask(operation);
    if (!task) return;
    if (task->status() != TASK_STATUS_RUNNING) return;  // a paused task skips its ticks
    if (!m_param || !m_param->m_accountInfo) {
        KD_ALGO_LOG_UNTAGGED(utils::LOG_ERROR, operation, "task param is NULL");
        task->setCompleted(true, "运行参数为空");
        return;
    }
    // A fixed-price task needs no quote to price its order, so it passes without one.
    if (!hasValidLastPrice(m_price) && m_param->m_ePriceType != PRTP_FIX) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "invalid price");
        task->reportRunningStatus(codeTag() + " 当前价格无效");
        return;
    }
    if (m_param->m_eVolumeType == VOLUME_TYPE_TICK_FOLLOWING) {
        // An unchanged volume means nothing was traded between the two quotes, which leaves this
        // volume type no amount to follow.
        if (!m_prePrice || !m_price || m_prePrice->m_nVolume == m_price->m_nVolume) {
            KD_ALGO_LOG(utils::LOG_ERROR, operation, "preprice invalid, waiting next");
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The timer can fire several times on one quote. runSlice marks the quote's m_nTickSeq,
        // and this test keeps a second slice from following the same traded volume.
        if (m_mapTickOrdered.count(m_price->m_nTickSeq)) {
            KD_ALGO_LOG(utils::LOG_ERROR, operation, "tick is ordered, waiting next");
            return;
        }
    }
    // The start conditions guard only the way to the first order. Once m_bOrdered is set, a price
    // that moves back across the trigger no longer stops the slices.
    if (!m_bOrdered && !startConditionsHold()) {
        reportHeldBack(task);
        return;
    }
    runSlice(task);
}

// A configured trigger and a configured tick volume must both hold; with neither configured the
// first slice may go at once. The caller must have checked m_param.
bool CAlgorithmTrade::startConditionsHold() const {
    const auto& param = *m_param;
    if (param.m_eTriggerType != 0) {
        // A trigger is judged on a quote: a fixed-price task, which may slice without one, waits
        // for its first quote.
        if (!m_price) return false;
        const double last = m_price->m_dLastPrice;
        // A zero open price holds the trigger back whatever the last price is.
        if (isAbsentValue(last) || isZeroPrice(m_price->m_dOpenPrice)) return false;
        // With a trigger of 10.00, a last price of 9.98 leaves 0.02, above the tolerance, and
        // holds the slice back; 10.00 or more lets it go. The next line mirrors this for a falling
        // price.
        if (param.m_eTriggerType == TRIGGER_RISEN_TO && param.m_dTriggerPrice - last > PRICE_TOLERANCE) return false;
        if (param.m_eTriggerType == TRIGGER_FALLEN_TO && last - param.m_dTriggerPrice > PRICE_TOLERANCE) return false;
    }
    if (param.m_bTickVolumeCondition) {
        if (!m_price || !m_prePrice) return false;
        // Volumes of 12,000 and then 12,350 give 350, which passes a threshold of 300 but not one
        // of 400. A volume that drops gives a negative difference and fails any positive
        // threshold.
        if (int64_t(m_price->m_nVolume) - m_prePrice->m_nVolume < param.m_nTickVolumeThreshold) return false;
    }
    return true;
}

// Runs only when startConditionsHold has said no. It reports one reason for the wait, then ends
// the task if the window has closed before any order was placed.
void CAlgorithmTrade::reportHeldBack(const boost::shared_ptr<TaskImp>& task) {
    const char* const operation = "kdservice::CAlgorithmTrade::onTimer";
    const auto& param = *m_param;
    const std::string tag = codeTag();
    if (param.m_eTriggerType != 0) {
        if (!m_price) {
            // A fixed-price task without any quote yet.
            task->reportRunningStatus(tag + " 当前价格无效");
        } else {
            const double last = m_price->m_dLastPrice;
            const auto centre = TraderCenter::instance()->getInstCenter();
            const auto instrument = centre ? centre->getInstrument(param.m_strMarket, param.m_strCode) : nullptr;
            // An unset limit of the instrument bounds nothing.
            const bool beyondLimits =
                instrument && ((!isAbsentValue(instrument->m_dUpStopPrice) &&
                                last - instrument->m_dUpStopPrice > PRICE_TOLERANCE) ||
                               (!isAbsentValue(instrument->m_dDownStopPrice) &&
                                instrument->m_dDownStopPrice - last > PRICE_TOLERANCE));
            std::string reason;
            // The instrument's limits only choose the text here; startConditionsHold does not look
            // at them. A last price of 11.05 over an upper limit of 11.00 is reported as invalid,
            // not as short of the trigger.
            if (isAbsentValue(last) || isZeroPrice(last) || beyondLimits) {
                KD_ALGO_LOG(utils::LOG_INFO, operation, "invalid price");
                reason = fmt::format("{0} 最新价{1:.4f}非法, 暂缓报单", tag, last);
            } else if (isZeroPrice(m_price->m_dOpenPrice)) {
                reason = tag + " 最新价无效, 暂缓报单!";
            } else {
                KD_ALGO_LOG(utils::LOG_INFO, operation, "{0:g} not trigger {1:g}", last, param.m_dTriggerPrice);
                reason = fmt::format("{0} 最新价{1:.4f}未触及触价{2:.4f}, 暂缓报单", tag, last, param.m_dTriggerPrice);
            }
            task->reportRunningStatus(reason);
        }
    } else if (m_price && m_prePrice && m_price->m_nVolume != m_prePrice->m_nVolume) {
        task->reportRunningStatus(fmt::format("{0} 当前分笔{1}手未触及数量{2}手, 暂缓报单!", tag,
                                              int64_t(m_price->m_nVolume) - m_prePrice->m_nVolume,
                                              param.m_nTickVolumeThreshold));
    }
    const int now = int(hostNowSeconds());
    // The end second itself still belongs to the window, and an unset end never closes it.
    if (isSet(param.m_nValidTimeEnd) && now > param.m_nValidTimeEnd) {
        const std::string message =
            fmt::format("{0} 当前时间{1}超出有效时间范围[{2}-{3}]!", tag, validTimeText(now),
                        validTimeText(param.m_nValidTimeStart), validTimeText(param.m_nValidTimeEnd));
        KD_ALGO_LOG_UNTAGGED(utils::LOG_INFO, operation, "{0}", message);
        task->setCompleted(true, "任务结束, " + message);
    }
}

void CAlgorithmTrade::runSlice(const boost::shared_ptr<TaskImp>& task) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The slicer overwrites this through the reference; a value left at -1 keeps the task running,
    // and only 0 ends it below.
    int result = -1;
    boost::shared_ptr<COrderInfo> order;
    // The list itself is handed over while it is empty (the slice fills it); otherwise a copy of
    // its operations with volume left.
    const bool handOver = m_vecOperations.empty();
    std::vector<SOperation> withVolumeLeft;
    if (!handOver)
        for (const auto& entry : m_vecOperations)
            if (entry.m_nVolume > 0) withVolumeLeft.push_back(entry);
    // Both arms of the conditional are lvalues of one type, so the reference binds to
    // m_vecOperations itself and the slicer's entries land in the member. Changes to
    // withVolumeLeft are dropped with the local.
    const std::string message = slice(task, result, order, handOver ? m_vecOperations : withVolumeLeft);
    // Clearing makes the next tick hand over an empty list again. For the broker type that keeps
    // its operations the list stays, and later ticks pass on what is left of it.
    if (handOver && m_param->m_accountInfo->m_nBrokerType != BROKER_TYPE_KEEPS_OPERATIONS) m_vecOperations.clear();
    if (order) {
        bool tagged = false;
        {
            IData::Lock orderLock(*order);
            tagged = bool(order->m_zuTag);
        }
        // The key is the one init uses for restored orders, so an order has the same entry before
        // and after a restart. An order without a tag stays out of the book but still counts as
        // the first order.
        if (tagged) m_mapOrders[order->getHashKey(0)] = order;
        m_bOrdered = true;
    } else {
        // A slice without an order lets the next exchange-status push try again.
        m_bExchangeRestarted = false;
    }
    // The tick is marked even when the slice produced no order.
    if (m_param->m_eVolumeType == VOLUME_TYPE_TICK_FOLLOWING && m_price) m_mapTickOrdered[m_price->m_nTickSeq] = true;
    if (result == 0)
        task->setCompleted(true, "任务结束, " + message);
    else if (!message.empty())
        task->reportRunningStatus(message);
}

std::string CAlgorithmTrade::slice(const boost::shared_ptr<TaskImp>& task, int& result,
                                   boost::shared_ptr<COrderInfo>& order, std::vector<SOperation>& operations) {
    // The draw is taken for every slice, also when the default slicer does not use it.
    const int draw = std::uniform_int_distribution<int>(0, INT_MAX)(m_random);
    switch (m_nOrderType) {
        case ORDER_TYPE_RANDOM:
            return CCommonTradeFunc::randomTrade(m_param, m_mapOrders, m_price, task, orderCallback(), result, order,
                                                 draw, operations);
        // The split ends when the task has its volume, which completes the task: it is never
        // finished here.
        case ORDER_TYPE_TWAP:
            return CCommonTradeFunc::twapTrade(m_param, m_mapOrders, m_price, task, orderCallback(), result, order,
                                               draw, false);
        // Any order type other than the two above is sliced here, the only slicer that also
        // receives the previous quote.
        default:
            return CCommonTradeFunc::algorithmTrade(m_param, m_mapOrders, m_price, task, orderCallback(), result,
                                                    order, operations, 0, m_prePrice);
    }
}

void CAlgorithmTrade::onPriceData(const boost::shared_ptr<CPriceData>& quote) {
    const char* const operation = "kdservice::CAlgorithmTrade::onPriceData";
    const auto task = lockTask(operation);
    if (!task) return;
    if (!m_param || !m_param->m_accountInfo) {
        task->setCompleted(true, "运行参数为空");
        KD_ALGO_LOG_UNTAGGED(utils::LOG_ERROR, operation, "task param is NULL");
        return;
    }
    if (!quote) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "invalid price");
        task->reportRunningStatus(codeTag() + " 当前价格无效");
        return;
    }
    // The shift must come before the new copy. m_price is replaced, not overwritten in place, so
    // m_prePrice keeps the older quote intact. An empty push has returned above and leaves the
    // pair as it was.
    m_prePrice = m_price;
    m_price = copyQuote(quote);
    const bool followsQuotes = m_param->m_eTriggerType != 0 || m_param->m_bTickVolumeCondition ||
                               m_param->m_eVolumeType == VOLUME_TYPE_TICK_FOLLOWING;
    // Before the first order the first slice follows the quotes instead of waiting for the timer.
    if (m_bStarted && !m_bOrdered && followsQuotes) onTimer();
}

void CAlgorithmTrade::onExchangeStatus(const boost::shared_ptr<IData>& /*push*/) {
    if (!m_param) return;
    const double nowMs = hostNowSecondsDouble() * 1000;
    const double startMs = double(m_param->m_nValidTimeStart) * 1000;
    const double windowMs = m_param->m_dPlaceOrderInterval * 1000;
    // The push's content is not read; it only prompts an early tick within one order interval
    // after the window's start. With an interval of 60 s that is the first 60,000 ms, both ends
    // excluded.
    if (nowMs > startMs && nowMs < startMs + windowMs && !m_bOrdered && !m_bExchangeRestarted) {
        KD_ALGO_LOG(utils::LOG_INFO, "kdservice::CAlgorithmTrade::onExchangeStatus",
                    "ExchangeStatus driven the AlgorithmTrade restart");
        // Set before the tick, because runSlice clears it when no order results; set afterwards,
        // it would stay on and block the next push.
        m_bExchangeRestarted = true;
        onTimer();
    }
}

}  // namespace kdservice
