/*
 * Applies order, deal and error pushes to the task's own orders and forwards them to subscribers.
 * The first overload of a handler finds the order by the number in the push's tag through
 * findOrder, and the second changes it under its lock. The book's maps are updated afterwards
 * under m_mutexOrders, and pushData runs once these locks are released. Order and deal pushes can
 * also complete the task. Pushes that match no order are dropped, while an exchange status is
 * forwarded without any lookup.
 */
#include "taskimp/TaskImp.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/CommonTradeFunc.h"
#include "taskimp/OrderNumber.h"

#include "recordhub/AccountData.h"
#include "recordhub/DataHelper.h"
#include "recordhub/OrderDetailHelper.h"
#include "recordhub/TaskHelper.h"
#include "recordhub/TradeRules.h"
#include "tbfunc/InstrumentClassification.h"

#include "utils/StockKey.h"

#include <boost/asio/post.hpp>
#include <boost/bind/bind.hpp>
#include <boost/thread/locks.hpp>

#include <climits>
#include <cmath>
#include <mutex>

namespace kdservice {

namespace {

constexpr int ORDER_TYPE_PARAM_TEXT = 4;
constexpr int ERROR_ORDER_JUNK = 100015;
constexpr int KIND_SPECIAL_FIRST = 1062;
constexpr int KIND_SPECIAL_SECOND = 1117;
constexpr int KIND_SPECIAL_THIRD = 1173;
const char* const TEXT_PAUSED_TASK_ENDED = "任务结束, 部分委托未全部完成";

// Error ids of the platform that the trade-error tables call fatal; a lookup never inserts.
bool isTradeFatal(int platform, int errorId) {
    const auto& fatal = CCommonTradeFunc::s_mTradeFatalErrors;
    const auto found = fatal.find(platform);
    // A platform without a table has no fatal errors, so an unknown platform leaves the order
    // open.
    return found != fatal.end() && found->second.count(errorId) != 0;
}

}  // namespace

// True when the instrument matches any of the three kinds. onOrder then treats the first push of
// such an order as its final one.
bool TaskImp::isSpecialKind(int marketType, const std::string& code) {
    const std::string market = marketNameOfType(marketType);
    return isTypedStock(KIND_SPECIAL_FIRST, market, code, "") || isTypedStock(KIND_SPECIAL_SECOND, market, code, "") ||
           isTypedStock(KIND_SPECIAL_THIRD, market, code, "");
}

// Returns null for an unknown number and also for an order without m_zuTag, so the handlers can
// use that tag unchecked. The book's lock is released before the order's is taken.
boost::shared_ptr<COrderInfo> TaskImp::findOrder(uint64_t number) {
    boost::shared_ptr<COrderInfo> order;
    {
        boost::shared_lock<boost::shared_mutex> lock(m_mutexOrders);
        const auto found = m_mapOrders.find(number);
        if (found != m_mapOrders.end()) order = found->second;
    }
    if (!order) return {};
    IData::Lock lock(*order);
    return order->m_zuTag ? order : boost::shared_ptr<COrderInfo>();
}

void TaskImp::onOrder(const boost::shared_ptr<COrderDetailV2>& push) {
    if (!push || !push->m_taskTag) return;
    if (const auto order = findOrder(static_cast<uint64_t>(push->m_taskTag->m_nOrderNumber))) onOrder(order, -1, push);
}

// Merges the push into the order, then the book, and last decides whether the task is over. Each
// lock is held only for its own step, because the later steps call subscribers and other task
// methods.
void TaskImp::onOrder(const boost::shared_ptr<COrderInfo>& order, int64_t,
                      const boost::shared_ptr<COrderDetailV2>& push) {
    const int status = push->m_eOrderStatus;
    {
        IData::Lock lock(*order);
        // An empty id in the push does not erase one that is already known. The id can also free a
        // cancel from waiting for the order reply, and cancel_async refuses an order without a
        // tag.
        if (!push->m_strOrderSysID.empty()) {
            if (!order->m_orderTag) order->m_orderTag = boost::make_shared<COrderTag>();
            order->m_orderTag->m_strOrderSysID = push->m_strOrderSysID;
        }
    }
    const auto& taskTag = m_taskDetail->m_pOrderTag;
    if (taskTag && taskTag->m_nOrderType == ORDER_TYPE_PARAM_TEXT && taskTag->m_nTagKind == 0) {
        const int index = getOrderParamIndex(utils::zuStockKey(marketNameOfType(push->m_nMarketType), push->m_strCode));
        const auto& params = m_taskDetail->m_params;
        // The index is checked on both sides because the push may name an instrument that no task
        // parameter has.
        if (index >= 0 && size_t(index) < params.size() && params[index]) {
            std::string text;
            int64_t volume = 0;
            {
                IData::Lock lock(*order);
                text = order->m_strErrorMsg;
                volume = order->m_nVolume;
            }
            // An error message already in the order wins over the status text. Otherwise a
            // succeeded order reads as completed, and any other gets its status, preceded by the
            // order's volume when the task's tag has m_bUndealtDispatched set.
            if (text.empty()) {
                if (status == ENTRUST_STATUS_SUCCEEDED)
                    text = "已完成";
                else if (taskTag->m_bUndealtDispatched)
                    text = "补单委托量：" + std::to_string(volume) + "，状态：" + DataHelper::getOrderStatusString(status);
                else
                    text = DataHelper::getOrderStatusString(status);
            }
            appendParamInfo(text, params[index]->getKey());
        }
    }
    const bool special = isSpecialKind(push->m_nMarketType, push->m_strCode);
    uint64_t number = 0;
    uint64_t hashKey = 0;
    int dealt = 0;
    bool finished = false;
    {
        IData::Lock lock(*order);
        hashKey = order->getHashKey(0);
        const auto ftPush = boost::dynamic_pointer_cast<CFtOrderDetail>(push);
        // INT_MAX in the tag is taken as no reference number yet. Once a push has replaced it,
        // later pushes leave the number alone.
        if (order->m_accountInfo && isChinaFutureRefBrokerType(order->m_accountInfo->m_nBrokerType) &&
            order->m_orderTag && order->m_orderTag->m_nRefNumber == INT_MAX && ftPush)
            order->m_orderTag->m_nRefNumber = ftPush->m_nRefNumber;
        if (status == ENTRUST_STATUS_JUNK) order->m_nErrorId = ERROR_ORDER_JUNK;
        // A special kind is either dealt in full or, with status JUNK or 255, not at all. For the
        // rest the larger volume is kept, so a late push cannot lower it: an order at 500 stays at
        // 500 when a push with 300 arrives.
        if (special)
            order->m_nDealtVolume =
                status == ENTRUST_STATUS_JUNK || status == ENTRUST_STATUS_255 ? 0 : push->m_nVolumeTotalOriginal;
        else
            order->m_nDealtVolume = std::max(order->m_nDealtVolume, push->m_nVolumeTraded);
        number = orderNumberLocked(*order);
        dealt = order->m_nDealtVolume;
        // A special kind is over with any push, others when the push itself is complete. A trade
        // amount of about 0 is not copied, so an amount known from earlier survives.
        if (special || COrderDetailHelper::completed(push)) {
            order->m_dCompleteTime = double(m_pPrimitive->getCurrentTime());
            if (std::fabs(push->m_dTradeAmount) > 1e-5) order->m_dDealtAmount = push->m_dTradeAmount;
            finished = true;
        } else {
            // An order whose business volume has reached its volume counts as finished in the
            // book, although no complete time is set for it here.
            finished = order->m_nBusinessVolume >= order->m_nVolume;
        }
    }
    {
        std::unique_lock<boost::shared_mutex> lock(m_mutexOrders);
        // The two containers use different keys: dealt volumes go by order number, finished orders
        // by the order's hash key.
        m_mapDealtVolume.update(number, dealt);
        if (finished) m_setFinished.insert(hashKey);
    }
    KD_TASK_LOG(utils::LOG_INFO, "kdservice::TaskImp::onOrder", m_strLogTag, "sysid: {0}", push->m_strOrderSysID);
    const auto& params = m_taskDetail->m_params;
    const bool autoRun = !params.empty() && params.front() && params.front()->m_bAutoRun;
    // Only a stopped or auto-run task is completed by volume. With parameters of 1000 and 2000 the
    // dealt volumes of all orders must add up to at least 3000.
    if (this->status() == TASK_STATUS_STOPPED || autoRun) {
        // In 64 bits: a 32-bit total of large volumes wraps and would complete the task early.
        int64_t total = 0;
        for (const auto& param : params)
            if (param) total += param->m_nVolume;
        if (m_mapDealtVolume.sum() >= total) setCompleted(false, "");
    }
    pushData(order);
    report();
    saveOrder(order);
    // A paused task ends here once its last running order is gone, but only while nobody is
    // subscribed to its data. The subscription map is read under its own lock, which is released
    // before setCompleted is called.
    if (taskTag && taskTag->m_nTagKind == 0 && (status == ENTRUST_STATUS_53 || status == ENTRUST_STATUS_54) &&
        this->status() == TASK_STATUS_PAUSED && CTaskHelper::runningOrder(m_taskDetail) == 0) {
        bool subscribed = false;
        {
            boost::shared_lock<boost::shared_mutex> lock(m_mutexDataSubs);
            subscribed = !m_mapDataSubs.empty();
        }
        if (!subscribed) setCompleted(false, TEXT_PAUSED_TASK_ENDED);
    }
}

// Brings the order up to date after a deal, using the account's data. Without account data the
// order is left as it is, yet it is still pushed and reported.
void TaskImp::onDeal(const boost::shared_ptr<CDealDetailV2>& push) {
    if (!push || !push->m_taskTag) return;
    const auto order = findOrder(static_cast<uint64_t>(push->m_taskTag->m_nOrderNumber));
    if (!order) return;
    boost::shared_ptr<CAccountInfo> account;
    {
        IData::Lock lock(*order);
        account = order->m_accountInfo;
    }
    const auto accountData = account ? m_pDataCenter->getAccountData(account->getHashKey(0))
                                     : boost::shared_ptr<CAccountData>();
    if (accountData) {
        DataHelper::updateOrderByDeal(accountData, order);
        saveOrder(order);
        uint64_t number = 0;
        int dealt = 0;
        {
            // The volume is read again after updateOrderByDeal, so that the book gets the updated
            // figure and not the one from before the deal.
            IData::Lock lock(*order);
            number = orderNumberLocked(*order);
            dealt = order->m_nDealtVolume;
        }
        std::unique_lock<boost::shared_mutex> lock(m_mutexOrders);
        m_mapDealtVolume.update(number, dealt);
    }
    pushData(order);
    report();
    if (isCompleted()) {
        // Posted instead of called, so when onDeal itself runs on the strand, save() is done
        // before complete() starts.
        boost::asio::post(*m_strand, boost::bind(&TaskImp::complete, self()));
        save();
    }
}

void TaskImp::onOrderError(const boost::shared_ptr<IData>& push) {
    const auto error = boost::dynamic_pointer_cast<COrderError>(push);
    if (!error || !error->m_zuTag) return;
    // A push without m_zuTag has been dropped by now, which lets the second overload read the tags
    // of both the push and the order.
    if (const auto order = findOrder(orderNumberOfTag(*error->m_zuTag))) onOrderError(order, -1, error);
}

void TaskImp::onOrderError(const boost::shared_ptr<COrderInfo>& order, int64_t,
                           const boost::shared_ptr<COrderError>& push) {
    bool finished = false;
    uint64_t hashKey = 0;
    {
        IData::Lock lock(*order);
        order->m_nErrorId = push->m_nErrorId;
        order->m_strErrorMsg = push->m_strErrorMsg;
        order->m_zuTag->m_strLocalInfo = push->m_zuTag->m_strLocalInfo;
        // An order refused with a fatal error, or one that was never sent, is over.
        if (!COrderDetailHelper::completed(order) &&
            ((order->m_accountInfo && isTradeFatal(order->m_accountInfo->m_nPlatformID, order->m_nErrorId)) ||
             CCommonTradeFunc::isNeverSentError(order->m_nErrorId)))
            order->m_dCompleteTime = double(m_pPrimitive->getCurrentTime());
        // Asked again after the time may have been set, so it covers an order ended just now as
        // well as one that was over before.
        finished = COrderDetailHelper::completed(order);
        hashKey = order->getHashKey(0);
    }
    if (finished) noteFinished(hashKey);
    pushData(order);
    saveOrder(order);
}

void TaskImp::onCancelError(const boost::shared_ptr<IData>& push) {
    const auto error = boost::dynamic_pointer_cast<CCancelError>(push);
    if (!error || !error->m_zuTag) return;
    if (const auto order = findOrder(orderNumberOfTag(*error->m_zuTag))) onCancelError(order, -1, error);
}

// A failed cancel does not end the order, so only its error fields change. Subscribers receive the
// cancel error itself and not the order, and are therefore looked up under the error's own type
// id.
void TaskImp::onCancelError(const boost::shared_ptr<COrderInfo>& order, int64_t,
                            const boost::shared_ptr<CCancelError>& push) {
    {
        IData::Lock lock(*order);
        order->m_nErrorId = push->m_nErrorId;
        order->m_strErrorMsg = push->m_strErrorMsg;
    }
    pushData(push);
    report();
}

// The cast serves only as a type check; a record of another type is ignored.
void TaskImp::onExchangeStatus(const boost::shared_ptr<IData>& push) {
    if (boost::dynamic_pointer_cast<CExchangeStatus>(push)) pushData(push);
}

// Adds a callback for one record type; an empty one is ignored. Several may share a type and are
// called in the order they were added, and the same function added twice is called twice. As long
// as the map has an entry, onOrder does not end a paused task for lack of running orders.
void TaskImp::subscribe(int dataType, DataCallback fn) {
    if (!fn) return;
    const auto strand = m_strand;
    // Inline when the push is already on the strand, which is how the task centre delivers them.
    DataCallback onStrand = [strand, fn](boost::shared_ptr<IData> record) {
        strand->dispatch([fn, record] { fn(record); });
    };
    std::unique_lock<boost::shared_mutex> lock(m_mutexDataSubs);
    m_mapDataSubs[dataType].push_back(std::move(onStrand));
}

// Hands the record to the subscribers of its getBaseId() type. Callers must hold no order or book
// lock, because a callback can run inline on this thread and may call back into the task.
void TaskImp::pushData(const boost::shared_ptr<IData>& record) {
    if (!record) return;
    std::list<DataCallback> callbacks;
    {
        boost::shared_lock<boost::shared_mutex> lock(m_mutexDataSubs);
        const auto found = m_mapDataSubs.find(record->getBaseId());
        if (found != m_mapDataSubs.end()) callbacks = found->second;
    }
    // Called after the lock, on the copy: a subscriber may subscribe again from its callback.
    for (const auto& callback : callbacks)
        if (callback) callback(record);
}

}  // namespace kdservice
