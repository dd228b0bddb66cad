// How the algorithmic trade driver follows its orders after they were sent: replies and updates,
// completion, junk and fatal errors, the cancel watch with its retries, and the re-dispatch of an
// unfilled rest.
#include "calgorithmtrade/CAlgorithmTrade.h"

#include "calgorithmtrade/AlgorithmTradeLog.h"

#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/CommonTradeFunc.h"
#include "commontradefunc/HostClock.h"
#include "commontradefunc/SliceSteps.h"
#include "taskimp/TaskImp.h"

#include "corerecs/TradePushes.h"
#include "recordhub/OrderDetailHelper.h"
#include "setbook/ConfigMiniCollector.h"
#include "utils/Hash.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace kdservice {
namespace {

// onOrderInfo tests this id before the general error branch, so the fatal-error table is never
// consulted for it.
constexpr int ERROR_JUNK_ORDER = 100015;
// The smallest cancel-watch delay and the bounds of a cancel retry.
constexpr double MIN_CANCEL_DELAY_MS = 10;
constexpr double MIN_RETRY_SECONDS = 1;
constexpr double MAX_RETRY_SECONDS = 30;

// The order's values the driver decides on, read under its lock.
struct OrderView {
    // The hash of keyText; it indexes both m_mapOrders and m_mapCancelOrders.
    uint64_t key = 0;
    std::string keyText;
    bool tagged = false;
    bool finished = false;
    int errorId = 0;
    std::string message;
    int operation = 0;
    int platform = 0;
    int volume = 0;
    int dealt = 0;
    double orderTime = 0;
    double cancelInterval = 0;
    double lastCancelTime = DBL_MAX;
    int cancelCount = 0;
    bool undealtHandled = false;
};

// Copies everything in one locked read, so callers can decide, log and call the task without
// holding the order's lock. The copy does not follow later changes, which is why each step takes a
// fresh one. The order must not be empty: callers check it with isTagged first.
OrderView viewOf(const boost::shared_ptr<COrderInfo>& order) {
    OrderView view;
    IData::Lock lock(*order);
    view.keyText = order->getKey();
    view.key = order->getHashKey(0);
    view.tagged = bool(order->m_zuTag);
    view.finished = COrderDetailHelper::completed(order);
    view.errorId = order->m_nErrorId;
    view.message = order->m_strErrorMsg;
    view.operation = order->m_eOperationType;
    // An order without an account gets platform 0, and the fatal-error lookup then runs with that
    // value.
    view.platform = order->m_accountInfo ? order->m_accountInfo->m_nPlatformID : 0;
    view.volume = order->m_nVolume;
    view.dealt = order->m_nDealtVolume;
    view.orderTime = order->m_dOrderTime;
    view.cancelInterval = order->m_dCancelDelay;
    view.lastCancelTime = order->m_dLastCancelTime;
    view.cancelCount = order->m_nCancelCount;
    view.undealtHandled = order->m_bUndealtDispatched;
    return view;
}

// Doubles as the null check for the handlers: an empty pointer, including one left by a failed
// dynamic cast, gives false just like an order without a tag.
bool isTagged(const boost::shared_ptr<COrderInfo>& order) {
    if (!order) return false;
    IData::Lock lock(*order);
    return bool(order->m_zuTag);
}

// Junk orders of these two operations never end the task, whatever the configuration says; their
// message is only reported.
bool onlyReportsJunk(int operation) { return operation == OPT_SLO_SELL || operation == OPT_SLO_SELL_EX; }

}  // namespace

// Call with m_mutex held, since the volume map is shared and operator[] adds missing entries. The
// order's lock is released before recalculateOperation runs.
void CAlgorithmTrade::recalculate(const boost::shared_ptr<COrderInfo>& order) {
    int direction = 0;
    int offsetFlag = 0;
    {
        IData::Lock lock(*order);
        direction = order->m_eEntrustBS;
        offsetFlag = order->m_nOffsetFlag;
    }
    recalculateOperation(order, m_vecOperations, m_mapOperationVolumes[direction][offsetFlag]);
}

// Handles the reply to a sent order. The error argument is ignored; success or failure is read
// from the order's own error id. A failed order is still stored and recalculated before the
// failure is reported.
void CAlgorithmTrade::onOrderCallback(const boost::shared_ptr<IData>& reply, const utils::KDError& /*error*/) {
    const char* const operation = "kdservice::CAlgorithmTrade::onOrderCallback";
    const auto task = lockTask(operation);
    if (!task) return;
    const auto order = boost::dynamic_pointer_cast<COrderInfo>(reply);
    if (!isTagged(order)) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "order is NULL");
        return;
    }
    const OrderView view = viewOf(order);
    {
        // The scope ends before the error handling, so the task is called without m_mutex held.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_mapOrders[view.key] = order;
        recalculate(order);
    }
    if (view.errorId == 0) return;
    if (view.message.empty()) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "order fail");
        return;
    }
    KD_ALGO_LOG(utils::LOG_ERROR, operation, "order fail, {0}", view.message);
    task->reportRunningStatus(view.message);
}

// The checks run in a fixed order: target reached, junk, other error, normal progress. The first
// three return, so only an error-free order short of the target gets a cancel watch or a
// re-dispatch. m_mutex stays held to the end because the helpers use the maps without locking.
void CAlgorithmTrade::onOrderInfo(const boost::shared_ptr<IData>& push) {
    const char* const operation = "kdservice::CAlgorithmTrade::onOrderInfo";
    const auto task = lockTask(operation);
    if (!task) return;
    const auto order = boost::dynamic_pointer_cast<COrderInfo>(push);
    if (!isTagged(order) || !m_param) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "order is NULL");
        return;
    }
    const OrderView view = viewOf(order);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Stored before the total is taken, so that this update's own volume counts. With m_nVolume at
    // 1000, a total of 1000 completes the task and 999 does not.
    m_mapOrders[view.key] = order;
    // Compared in 64 bits: a target above the 32-bit range is not reached early.
    if (CCommonTradeFunc::getBusinessNum(m_mapOrders) >= m_param->m_nVolume) {
        task->setCompleted(false, "");
        return;
    }
    if (view.errorId == ERROR_JUNK_ORDER) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "junk order, {0}", view.message);
        if (onlyReportsJunk(view.operation))
            task->reportRunningStatus(view.message);
        else if (ConfigMiniCollector::instance()->isFakeOrderStopTask())
            task->setCompleted(false, "任务结束, 委托废单");
        return;
    }
    if (view.errorId != 0) {
        bool fatal = false;
        // Uses find, so a platform without an entry is not added to the shared table; its errors
        // count as not fatal.
        const auto platform = CCommonTradeFunc::s_mTradeFatalErrors.find(view.platform);
        if (platform != CCommonTradeFunc::s_mTradeFatalErrors.end()) fatal = platform->second.count(view.errorId) != 0;
        if (!view.message.empty())
            KD_ALGO_LOG_UNTAGGED(utils::LOG_ERROR, operation, "{0} errid {1}, {2}", codeTag(), view.errorId, view.message);
        else
            KD_ALGO_LOG_UNTAGGED(utils::LOG_ERROR, operation, "{0} errid {1}", codeTag(), view.errorId);
        // A fatal error ends the task either way, but only one with a message passes true and
        // appends that text. Any other error leaves the task running and reports the message, even
        // an empty one.
        if (fatal && !view.message.empty())
            task->setCompleted(true, "任务结束, " + view.message);
        else if (fatal)
            task->setCompleted(false, "任务结束, 部分委托未完成");
        else
            task->reportRunningStatus(view.message);
        return;
    }
    recalculate(order);
    watchForCancel(order);
    dispatchUndealt(order, task);
}

// Starts at most one watch per order: once the key is in m_mapCancelOrders, later updates return
// here. An order that is finished or already has a cancel time gets none. The caller holds
// m_mutex.
void CAlgorithmTrade::watchForCancel(const boost::shared_ptr<COrderInfo>& order) {
    const OrderView view = viewOf(order);
    if (view.finished || !isAbsentValue(view.lastCancelTime) || m_mapCancelOrders.count(view.key)) return;
    // Checked before the map entry is made, so an order is not marked as watched when there is no
    // task to run its timer.
    const auto task = m_taskImp.lock();
    if (!task) return;
    KD_ALGO_LOG(utils::LOG_INFO, "kdservice::CAlgorithmTrade::onOrderInfo", "about to cancel [{0}]", view.keyText);
    m_mapCancelOrders[view.key] = order;
    // Time left until order time plus interval, in milliseconds. Ordered at second 1000 with
    // interval 5, the delay at second 1002 is 3000; at second 1010 it is -5000 and is raised to
    // 10.
    double delay = (view.orderTime + view.cancelInterval - double(hostNowSeconds())) * 1000;
    // Written as a negated test so that NaN, which fails every comparison, also ends up at the
    // minimum.
    if (!(delay > MIN_CANCEL_DELAY_MS)) delay = MIN_CANCEL_DELAY_MS;
    // Converting a double beyond the int range is undefined behaviour, so a huge interval is
    // capped first.
    const int ms = delay < INT_MAX ? int(delay) : INT_MAX;
    const auto trade = self();
    task->startTimer(ms, true, [trade, order] { trade->onCancelTimer(order); });
}

// Only a finished order with volume left qualifies: 200 dealt of 500 does once the order has
// ended, but not while it is live, and 500 of 500 never does. The caller holds m_mutex and has
// checked m_param.
void CAlgorithmTrade::dispatchUndealt(const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<TaskImp>& task) {
    const OrderView view = viewOf(order);
    if (m_param->m_eUndealtEntrustRule == PRTP_INVALID || view.undealtHandled || view.dealt >= view.volume ||
        !view.finished)
        return;
    const int count = CCommonTradeFunc::getOrderCount(m_mapOrders);
    {
        IData::Lock lock(*order);
        // Set before the dispatch, so a repeated update of the same finished order cannot place
        // its rest twice.
        order->m_bUndealtDispatched = true;  // also when the count limit stops the re-dispatch
    }
    // With a limit of 5, a count of 5 already stops here; an unset limit means no cap.
    if (isSet(m_param->m_nMaxOrderCount) && count >= m_param->m_nMaxOrderCount) return;
    int result = -1;
    boost::shared_ptr<COrderInfo> placed;
    CCommonTradeFunc::dispatchUndeal(m_param, order, m_price, task, orderCallback(), result, placed, m_mapOrders);
    if (!isTagged(placed)) return;
    const OrderView placedView = viewOf(placed);
    // Entered at once, without waiting for the new order's own reply, so later counts and totals
    // include it.
    m_mapOrders[placedView.key] = placed;
    KD_ALGO_LOG_UNTAGGED(utils::LOG_INFO, "kdservice::CAlgorithmTrade::onOrderInfo", "{0}, dispatchUndeal [{1}]",
                         codeTag(), placedView.keyText);
}

// One look of the cancel watch. It ends when the order is finished, hands over to a cancel request
// when shouldCancelOrder agrees, and otherwise sets a timer for the next look.
void CAlgorithmTrade::onCancelTimer(boost::shared_ptr<COrderInfo> order) {
    const char* const operation = "kdservice::CAlgorithmTrade::onCancelTimer";
    const auto task = lockTask(operation);
    if (!task) return;
    if (!isTagged(order)) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "order is NULL");
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const OrderView view = viewOf(order);
    if (view.finished) return;  // the watch ends
    const auto trade = self();
    if (CCommonTradeFunc::shouldCancelOrder(order, m_param, m_mapOrders, m_price, task)) {
        // No timer is set on this path. If the cancel fails, onCancelCallback starts a retry timer
        // that leads back to onCancelTimer.
        task->cancel_async(order, [trade](const boost::shared_ptr<IData>& reply, const utils::KDError& error) {
            trade->onCancelCallback(reply, error);
        });
        return;
    }
    task->startTimer(timerPeriod(view.cancelInterval, "cancel look"), true,
                     [trade, order] { trade->onCancelTimer(order); });
}

void CAlgorithmTrade::onCancelCallback(const boost::shared_ptr<IData>& reply, const utils::KDError& error) {
    const char* const operation = "kdservice::CAlgorithmTrade::onCancelCallback";
    const auto task = lockTask(operation);
    if (!task) return;
    // A cancel that went through needs nothing here: the order update that follows is handled by
    // onOrderInfo (the host answers it with its own order record, not the task's).
    if (error.isSuccess()) return;
    // Only a failed cancel gets here, and its reply must be the tagged order itself; otherwise no
    // retry is started.
    const auto order = boost::dynamic_pointer_cast<COrderInfo>(reply);
    if (!isTagged(order)) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "order is NULL");
        return;
    }
    startCancelTimer(order, error.errorMsg());
}

// Handles a pushed cancel refusal. The refused record serves only to find the driver's own order
// in m_mapOrders, and that order receives the error and the retry. Each record is locked in its
// own scope, so no two record locks are held together.
void CAlgorithmTrade::onCancelError(const boost::shared_ptr<IData>& push) {
    const char* const operation = "kdservice::CAlgorithmTrade::onCancelError";
    const auto refusal = boost::dynamic_pointer_cast<CCancelError>(push);
    boost::shared_ptr<IData> refused;
    int errorId = 0;
    std::string message;
    if (refusal) {
        IData::Lock lock(*refusal);
        refused = refusal->m_order;
        errorId = refusal->m_nErrorId;
        message = refusal->m_strErrorMsg;
    }
    if (!refused) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "Cancel Error is NULL");
        return;
    }
    std::string refusedKey;
    {
        IData::Lock lock(*refused);
        refusedKey = refused->getKey();
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The map is filled under getHashKey(0), so this lookup depends on utils::hash of the key text
    // giving the same number.
    const auto found = m_mapOrders.find(utils::hash(refusedKey));
    const auto order = found == m_mapOrders.end() ? boost::shared_ptr<COrderInfo>() : found->second;
    if (!isTagged(order)) {
        KD_ALGO_LOG(utils::LOG_ERROR, operation, "order is NULL");
        return;
    }
    {
        IData::Lock orderLock(*order);
        // An error id of 0 overwrites an earlier error too, and then no retry follows.
        order->m_nErrorId = errorId;
        order->m_strErrorMsg = message;
    }
    if (errorId != 0) startCancelTimer(order, message);
}

// Reached with m_mutex held from onCancelError and without it from onCancelCallback, so it must
// not touch the order maps unless it takes the lock itself.
void CAlgorithmTrade::startCancelTimer(const boost::shared_ptr<COrderInfo>& order, const std::string& reason) {
    const auto task = lockTask("kdservice::CAlgorithmTrade::startCancelTimer");
    if (!task) return;
    const OrderView view = viewOf(order);
    // Each failed cancel waits longer, from 1 up to 30 seconds.
    const double seconds = std::clamp(std::trunc(double(view.cancelCount) * view.cancelInterval), MIN_RETRY_SECONDS,
                                      MAX_RETRY_SECONDS);
    // Three cancels at interval 2.5 give 7.5, cut to 7 seconds; a count of 0 gives 1, and 20 at
    // interval 5 gives 30 instead of 100. NaN passes through clamp unchanged and cannot be
    // converted to int, so it is replaced by the minimum.
    const int wait = std::isnan(seconds) ? int(MIN_RETRY_SECONDS) : int(seconds);
    KD_ALGO_LOG_UNTAGGED(utils::LOG_INFO, "kdservice::CAlgorithmTrade::startCancelTimer",
                         "{0} cancel error [{1}], [{2}] retry in {3} secs", codeTag(), view.keyText, reason, wait);
    const auto trade = self();
    task->startTimer(wait * 1000, true, [trade, order] { trade->onCancelTimer(order); });
}

}  // namespace kdservice
