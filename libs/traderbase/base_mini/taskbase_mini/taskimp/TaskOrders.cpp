/*
 * Sends a task's orders and cancels through m_pPrimitive and turns the replies into order state
 * and caller callbacks. An order passes from order_async through registerOrder into the book, and
 * its reply reaches onOrderCallback, which updates the order and ends with releaseWaitingCancel. A
 * cancel enters at cancel_async, which sends it, parks it in m_mapCancelling until the order reply
 * has come, or holds it on a timer that leads back to cancel_async. The book's maps are guarded by
 * m_mutexOrders and an order's fields by the order's own lock. Outcomes are posted to m_strand.
 */
#include "taskimp/TaskImp.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/CommonTradeFunc.h"
#include "taskimp/OrderNumber.h"

#include "corerecs/OrderResp.h"
#include "recordhub/DataHelper.h"
#include "recordhub/OrderDetailHelper.h"
#include "recordhub/PriceDataHelper.h"

#include "utils/Hash.h"

#include <boost/asio/post.hpp>
#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace kdservice {

namespace {

constexpr int ERROR_TASK_NOT_RUNNING = 100000;
constexpr int ERROR_NO_ACCOUNT_DATA = 100001;
constexpr int ERROR_NOT_ORDERABLE_NOW = 100011;
constexpr int ERROR_NO_ORDER_REPLY = 100004;
constexpr int ERROR_ORDER_REPLY_REFUSED = 100005;
constexpr int ERROR_NO_CANCEL_REPLY = 100006;
const char* const TEXT_NO_WORKING_ORDER = "未找到委托或委托已终止";

// Operation types that onOrderCallback treats apart. An accepted reply completes the three
// repayments and OPT_SPECIFIC_SHARES_BUY at once, while OPT_QUOTATION_BUY is the one quotation
// type that an accepted reply leaves open.
constexpr int OPT_DIRECT_REPAY = 25;
constexpr int OPT_INTEREST_FEE_REPAY = 1021;
constexpr int OPT_DIRECT_REPAY_2 = 1024;
constexpr int OPT_QUOTATION_BUY = 1032;
constexpr int OPT_SPECIFIC_SHARES_BUY = 1175;

// Cancels of one order that are never held back, and the count from which a held one waits 30 s.
constexpr int CANCELS_AT_ONCE = 3;
constexpr int CANCELS_SLOWED = 10;
constexpr double SLOWED_WAIT_SECONDS = 30;
// Integer division gives 2147483, so the later int(wait) * 1000 is at most 2147483000 and still
// fits an int.
constexpr double MAX_WAIT_SECONDS = INT_MAX / 1000;

// Host errors that make the order final at reply: these, and those of an order never sent.
bool isFinalHostError(int id) {
    return id == 100009 || id == 100014 || id == 200007 || CCommonTradeFunc::isNeverSentError(id);
}

// Used on m_dCompleteTime, where a value near 0 means that the order has not been completed yet.
bool isZero(double value) { return std::fabs(value) <= 1e-5; }

// Whether the cancel of an order of this broker type has to wait for the order reply, which brings
// the broker's references.
bool waitsForReply(int brokerType, const COrderTag& tag) {
    // The reply fills m_strOrderRef, while the order push fills m_strOrderSysID. A type 1 order
    // whose push came first can therefore be cancelled before its reply, but a type 6 order needs
    // both references.
    const bool noRef = tag.m_strOrderRef.empty();
    const bool noSys = tag.m_strOrderSysID.empty();
    switch (brokerType) {
        case 1:
        case 5: return noRef && noSys;
        case 2:
        case 3:
        case 7:
        case 11: return noRef;
        case 6: return noRef || noSys;
        default: return false;
    }
}

// The dealt volume of an accepted direct repayment of the amount: its whole part, 1 for an amount
// of at least 0.01 below 1, else 0.
int repaidVolume(double amount) {
    // The cap comes before the conversion because turning a double beyond the int range into an
    // int is undefined. For example, 2500.75 gives 2500, 0.5 falls through to 1 and 0.005 gives 0.
    if (amount - 1 >= -1e-5) return int(std::min(std::trunc(amount), double(INT_MAX)));
    return amount - 0.01 >= -1e-5 ? 1 : 0;
}

// The broker's order number of the reply item, for the item types that carry one.
bool orderIdOfItem(const boost::shared_ptr<IData>& item, int& id) {
    // id is written only when true is returned, so the caller keeps its own number for an item of
    // another type.
    if (const auto stock = boost::dynamic_pointer_cast<StockOrderResp>(item)) return id = stock->m_nOrderID, true;
    if (const auto smt = boost::dynamic_pointer_cast<StockSMTOrderResp>(item)) return id = smt->m_nOrderID, true;
    if (const auto hgt = boost::dynamic_pointer_cast<HGTOrderReq>(item)) return id = hgt->m_nOrderID, true;
    if (const auto sgt = boost::dynamic_pointer_cast<SgtOrderReq>(item)) return id = sgt->m_nOrderID, true;
    if (const auto option = boost::dynamic_pointer_cast<StockOptionOrderResp>(item)) return id = option->m_nOrderID, true;
    return false;
}

std::string logOf(const boost::shared_ptr<COrderInfo>& order) {
    IData::Lock lock(*order);
    return COrderDetailHelper::getLogString(order);
}

// Takes the order's lock itself. Code that already holds it, such as the fail helper in
// onOrderCallback, calls COrderDetailHelper::completed directly.
bool isOrderFinished(const boost::shared_ptr<COrderInfo>& order) {
    IData::Lock lock(*order);
    return COrderDetailHelper::completed(order);
}

}  // namespace

void TaskImp::doOrderCallback(OrderCallback callback, const boost::shared_ptr<IData>& record,
                              const utils::KDError& error) {
    if (callback) callback(record, error);
}

void TaskImp::doCancelCallback(OrderCallback callback, const boost::shared_ptr<IData>& record,
                               const utils::KDError& error) {
    doOrderCallback(std::move(callback), record, error);
}

// Posting, unlike dispatching, never runs the callback inside the calling function, so a caller's
// callback cannot re-enter order_async halfway through. The strand also keeps these callbacks from
// running at the same time as one another.
void TaskImp::postOrderOutcome(const OrderCallback& callback, const boost::shared_ptr<IData>& record,
                               const utils::KDError& error) {
    boost::asio::post(*m_strand, boost::bind(&TaskImp::doOrderCallback, self(), callback, record, error));
}

void TaskImp::postCancelOutcome(const OrderCallback& callback, const boost::shared_ptr<IData>& record,
                                const utils::KDError& error) {
    boost::asio::post(*m_strand, boost::bind(&TaskImp::doCancelCallback, self(), callback, record, error));
}

// Takes the price type of the first task parameter that matches the order in market, code and
// operation type. Without a match it falls back to the first parameter, and without a usable one
// to PRTP_INVALID. The order must not be null.
EPriceType TaskImp::confirmPriceType(const boost::shared_ptr<COrderInfo>& order) {
    if (!m_pTaskLogic) return PRTP_INVALID;
    const auto& params = m_pTaskLogic->getParamList().m_params;
    for (const auto& param : params)
        if (param && param->m_strMarket == order->m_strMarket && param->m_strCode == order->m_strCode &&
            param->m_eOperationType == order->m_eOperationType)
            return param->m_ePriceType;
    return !params.empty() && params.front() ? params.front()->m_ePriceType : PRTP_INVALID;
}

// Ends an order that was never handed to the host. The complete time marks it as over, and the
// error goes both into the order and to the callback, which gets the order as its record.
// order_async returns right after this, so a refused order does not enter the book or m_vOrders.
void TaskImp::refuseOrder(const boost::shared_ptr<COrderInfo>& order, const OrderCallback& callback, int errorId,
                          const std::string& text) {
    {
        IData::Lock lock(*order);
        order->m_dCompleteTime = double(m_pPrimitive->getCurrentTime());
        order->m_nErrorId = errorId;
        order->m_strErrorMsg = text;
    }
    postOrderOutcome(callback, order, utils::KDError(errorId, text));
}

// Checks the order, stamps its tags, sends it and then records it. The checks run from cheap to
// costly and each failure has its own error id. A null order is answered with -1 and no record,
// since there is nothing to write the error into.
void TaskImp::order_async(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback) {
    static const char* const operation = "kdservice::TaskImp::order_async";
    if (!order) {
        postOrderOutcome(callback, {}, utils::KDError(-1));
        KD_TASK_LOG(utils::LOG_WARN, operation, m_strLogTag, "OrderInfo is NULL");
        return;
    }
    const EPriceType priceType = confirmPriceType(order);
    const EOperationType opType = order->m_eOperationType;
    if (status() != TASK_STATUS_RUNNING) {
        refuseOrder(order, callback, ERROR_TASK_NOT_RUNNING, "任务状态非运行中, 委托失败");
        const int platform = order->m_accountInfo ? order->m_accountInfo->m_nPlatformID : 0;
        const auto price = getPrice(platform, order->m_strMarket, order->m_strCode, 0);
        if (price)
            KD_TASK_LOG(utils::LOG_INFO, operation, m_strLogTag, "m_dPreClosePrice:{0},m_dPrice:{1},getOriginPrice:{2}",
                        price->m_dPreClosePrice, order->m_dPrice,
                        CPriceDataHelper::getOriginPrice(price, priceType, opType));
        return;
    }
    if (opType == OPT_INVALID) {
        const std::string text = "错误的下单操作类型";
        refuseOrder(order, callback, ERROR_TASK_NOT_RUNNING, text);
        KD_TASK_LOG(utils::LOG_WARN, operation, m_strLogTag, "m_eOperationType is OPT_INVALID, errorMsg: {0}", text);
        return;
    }
    const auto& account = order->m_accountInfo;
    // An order without account has no account data either.
    if (!account || !m_pDataCenter->getAccountData(account->getHashKey(0))) {
        const std::string text = "账号" + (account ? account->m_strAccountId : std::string()) + "数据无效";
        refuseOrder(order, callback, ERROR_NO_ACCOUNT_DATA, text);
        KD_TASK_LOG(utils::LOG_WARN, operation, m_strLogTag, "Account data is NULL, errorMsg: {0}", text);
        return;
    }
    // The status is read a second time because it can change during the account lookup. This late
    // refusal carries 100011 instead of the 100000 of the first check.
    if (status() != TASK_STATUS_RUNNING) {
        const std::string text = "当前状态不能下单";
        refuseOrder(order, callback, ERROR_NOT_ORDERABLE_NOW, text);
        KD_TASK_LOG(utils::LOG_WARN, operation, m_strLogTag, "Task is running, can not order now, errorMsg: {0}", text);
        return;
    }
    {
        IData::Lock lock(*order);
        order->m_dOrderTime = double(m_pPrimitive->getCurrentTime());
        if (!order->m_orderTag) order->m_orderTag = boost::make_shared<COrderTag>();
        // Only a tag from an algo trade platform is kept as it came. Otherwise the order gets its
        // own copy of the task's tag, because the request id and remark written below belong to
        // this order alone and would otherwise overwrite those of its siblings.
        if (!order->m_zuTag || !DataHelper::isAlgoTradePlatform(order->m_zuTag->m_eTradePlatform)) {
            const auto& taskTag = m_taskDetail->m_pOrderTag;
            auto tag = taskTag ? boost::dynamic_pointer_cast<CZuOrderTag>(taskTag->copy())
                               : boost::make_shared<CZuOrderTag>();
            tag->m_strSessionTag = m_pPrimitive->getSessionTag(account);
            tag->m_strLocalInfo = DataHelper::getLocalInfo();
            order->m_zuTag = tag;
        }
        const auto& tag = order->m_zuTag;
        // These fields are set before the send and before registerOrder, since pushes are later
        // matched to the order through the number in their tag.
        tag->m_nRequestId = static_cast<int32_t>(m_pPrimitive->getRequestId(account));
        tag->m_eOperationType = order->m_eOperationType;
        tag->m_strRemark = order->m_strRemark;
        order->m_bUndealtDispatched = tag->m_bUndealtDispatched;
    }
    const auto task = self();
    // The lambda holds the task, the order and the callback by value, so the reply can be handled
    // long after order_async has returned.
    m_pPrimitive->order(
        account, order,
        [task, order, callback](utils::KDError error, boost::shared_ptr<IData> reply) {
            task->onOrderCallback(error, reply, order, callback);
        },
        false, false);
    registerOrder(order);
    {
        // m_vOrders belongs to the task detail and is guarded by that record's lock, not by
        // m_mutexOrders.
        IData::Lock lock(*m_taskDetail);
        m_taskDetail->m_vOrders.push_back(order);
    }
    saveOrder(order);
}

// Enters the order in the book under its number, together with what it has dealt so far. The
// number and volume are read under the order's lock, which is released before the book's lock is
// taken.
void TaskImp::registerOrder(const boost::shared_ptr<COrderInfo>& order) {
    uint64_t number = 0;
    int dealt = 0;
    {
        IData::Lock lock(*order);
        number = orderNumberLocked(*order);
        dealt = order->m_nDealtVolume;
    }
    boost::shared_ptr<COrderInfo> first;
    {
        std::unique_lock<boost::shared_mutex> lock(m_mutexOrders);
        const auto inserted = m_mapOrders.emplace(number, order);
        // emplace leaves an existing entry untouched, so the first order keeps a number that is
        // used twice. It is copied out here because logOf locks the order, and the logging is done
        // once the book is free again.
        if (!inserted.second) first = inserted.first->second;
        m_mapDealtVolume.update(number, dealt);
    }
    // Pushes and key lookups find an order by its number: one the host gave no number, or the
    // number of another, is an order they cannot tell apart.
    if (first)
        KD_TASK_LOG(utils::LOG_ERROR, "kdservice::TaskImp::order_async", m_strLogTag,
                    "order number {0} is taken: the book keeps {1}, not {2}", int64_t(number), logOf(first),
                    logOf(order));
    else if (number == 0)
        KD_TASK_LOG(utils::LOG_ERROR, "kdservice::TaskImp::order_async", m_strLogTag, "order without number: {0}",
                    logOf(order));
}

// Writes the reply into the order and settles its outcome. The branches go from the general to the
// special: host error, no reply, refused reply, then the operation types with their own reply
// item. Everything is written under one hold of the order's lock, so that no reader sees half a
// reply.
void TaskImp::onOrderCallback(utils::KDError error, const boost::shared_ptr<IData>& reply,
                              const boost::shared_ptr<COrderInfo>& order, OrderCallback callback) {
    const double now = double(m_pPrimitive->getCurrentTime());
    utils::KDError outcome;
    bool accepted = false;
    uint64_t number = 0;
    {
        IData::Lock lock(*order);
        number = orderNumberLocked(*order);
        const auto response = boost::dynamic_pointer_cast<OrderResp>(reply);
        const int op = order->m_eOperationType;
        const auto item = response && !response->m_items.empty() ? response->m_items.front() : nullptr;
        // Sets the order's error and the callback's outcome together. With keepTextOfFinished, an
        // order that is already over keeps its message, while its error id and the outcome still
        // take the new values.
        const auto fail = [&](int id, const std::string& text, bool keepTextOfFinished) {
            order->m_nErrorId = id;
            if (!keepTextOfFinished || !COrderDetailHelper::completed(order)) order->m_strErrorMsg = text;
            outcome = utils::KDError(id, text);
        };
        if (!error.isSuccess()) {
            // Other host errors leave the complete time alone, so the order stays open and a later
            // push can still settle it.
            if (isFinalHostError(error.errorID())) order->m_dCompleteTime = now;
            fail(error.errorID(), error.errorMsg(), false);
        } else if (!reply) {
            fail(ERROR_NO_ORDER_REPLY, "委托无数据响应", true);
        } else if (!response || !response->m_bSuccess) {
            fail(ERROR_ORDER_REPLY_REFUSED, "委托数据响应异常", true);
        } else if ((op == OPT_DIRECT_REPAY || op == OPT_INTEREST_FEE_REPAY || op == OPT_DIRECT_REPAY_2) && item) {
            const auto repay = boost::dynamic_pointer_cast<StockSMTCashRepayResp>(item);
            if (!repay) {
                // A complete time that is already set means that something else ended the order
                // before this reply. Its stored error is then left as it is and reported to the
                // callback in place of a new one.
                if (isZero(order->m_dCompleteTime)) fail(ERROR_ORDER_REPLY_REFUSED, "还款委托无数据响应", false);
                outcome = utils::KDError(order->m_nErrorId, order->m_strErrorMsg);
            } else if (!repay->m_bSuccess) {
                fail(ERROR_ORDER_REPLY_REFUSED, "还款委托响应数据异常", false);
            } else {
                // A repayment is finished by its reply. For a repay amount of 2500.75 the dealt
                // amount becomes 2500.75 and the dealt volume 2500.
                order->m_dCompleteTime = now;
                order->m_dDealtAmount = order->m_dRepayAmount;
                order->m_nDealtVolume = repaidVolume(order->m_dRepayAmount);
                accepted = true;
            }
        } else if (op == OPT_SPECIFIC_SHARES_BUY && item) {
            const auto smt = boost::dynamic_pointer_cast<StockSMTOrderResp>(item);
            if (!smt) {
                if (isZero(order->m_dCompleteTime)) fail(ERROR_ORDER_REPLY_REFUSED, "委托无数据响应", false);
                outcome = utils::KDError(order->m_nErrorId, order->m_strErrorMsg);
            } else if (!smt->m_bSuccess) {
                fail(ERROR_ORDER_REPLY_REFUSED, "委托响应数据异常", false);
            } else {
                // The reply counts as a full fill at the order's own price: 300 shares at 12.5
                // give a dealt volume of 300 and a dealt amount of 3750.
                order->m_dCompleteTime = now;
                order->m_nDealtVolume = order->m_nVolume;
                order->m_dDealtAmount = order->m_nVolume * order->m_dPrice;
                accepted = true;
            }
        } else {
            // An ordinary order is only accepted here and stays open, its fills coming later with
            // the pushes. Quotation repurchase types other than the buy are complete with their
            // whole volume at once.
            if (DataHelper::isQuotationRepurchase(order->m_eOperationType) && op != OPT_QUOTATION_BUY) {
                order->m_dCompleteTime = now;
                order->m_nDealtVolume = order->m_nVolume;
            }
            accepted = true;
        }
        // response cannot be null here, because a missing or failed one was refused above and
        // leaves accepted false.
        if (accepted) {
            if (!order->m_orderTag) order->m_orderTag = boost::make_shared<COrderTag>();
            order->m_orderTag->m_nRespValue1 = response->m_nRespValue1;
            order->m_orderTag->m_nRespValue2 = response->m_nRespValue2;
            order->m_orderTag->m_strOrderRef = response->m_strOrderRef;
            order->m_orderTag->m_nRefNumber = response->m_nRefNumber;
            if (item && order->m_zuTag) {
                order->m_strOrderExtra = order->m_zuTag->m_strOrderExtra;
                int id = 0;
                if (orderIdOfItem(item, id)) order->m_nOrderID = id;
            }
        }
    }
    postOrderOutcome(callback, order, outcome);
    // Called for failures too, so that a parked cancel gets its answer in every case. It comes
    // after the order's lock is released, since it takes the book's lock and may go on into
    // cancel_async.
    releaseWaitingCancel(number, accepted);
}

// Marks the order as replied and lets its parked cancel go, if there is one. The cancel is sent
// only when the order was accepted and is still working; otherwise its callback gets -1 and the
// text for no working order.
void TaskImp::releaseWaitingCancel(uint64_t number, bool accepted) {
    WaitingCancel waiting;
    {
        std::unique_lock<boost::shared_mutex> lock(m_mutexOrders);
        // Inserted before the parked cancel is taken out, under the same lock. cancel_async tests
        // this set, and without the entry it could park the released cancel again with no further
        // reply to free it.
        m_setReplied.insert(number);
        const auto found = m_mapCancelling.find(number);
        if (found == m_mapCancelling.end()) return;
        waiting = std::move(found->second);
        m_mapCancelling.erase(found);
    }
    // Runs after the book's lock is released, because cancel_async takes that same lock
    // exclusively and would deadlock on it.
    if (accepted && !isOrderFinished(waiting.order))
        cancel_async(waiting.order, waiting.callback);
    else
        postCancelOutcome(waiting.callback, {}, utils::KDError(-1, TEXT_NO_WORKING_ORDER));
}

// Looks the order up by the hash of its key, which has to equal the order's number in the book.
// True means only that a cancel was started: no callback is passed on, so a later failure shows
// only in the order's error fields. The error argument is changed only when false is returned.
bool TaskImp::cancel(const std::string& orderKey, utils::KDError& error) {
    boost::shared_ptr<COrderInfo> order;
    {
        boost::shared_lock<boost::shared_mutex> lock(m_mutexOrders);
        const auto found = m_mapOrders.find(utils::hash(orderKey));
        if (found != m_mapOrders.end()) order = found->second;
    }
    if (order && !isOrderFinished(order)) {
        cancel_async(order, OrderCallback());
        return true;
    }
    KD_TASK_LOG(utils::LOG_ERROR, "kdservice::TaskImp::cancel", m_strLogTag, "no order key or over, {0}", orderKey);
    error.setErrorId(-1);
    error.setErrorMsg(TEXT_NO_WORKING_ORDER);
    return false;
}

// Sends, parks or delays one cancel. It is entered again by releaseWaitingCancel and
// onCancelTimer, so all of its checks run anew each time, and a delayed cancel whose timer fires
// while the task is paused is refused like a new one.
void TaskImp::cancel_async(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback) {
    bool hasTag = false;
    if (order) {
        IData::Lock lock(*order);
        hasTag = bool(order->m_orderTag);
    }
    if (!hasTag) {
        postCancelOutcome(callback, {}, utils::KDError(-1));
        return;
    }
    if (status() == TASK_STATUS_PAUSED) {
        postCancelOutcome(callback, order, utils::KDError(ERROR_NOT_ORDERABLE_NOW));
        return;
    }
    {
        // Decided under the book's lock, which the order reply takes after writing the references:
        // a reply either comes before and is seen here, or after and finds the waiting cancel. Once
        // the reply has come, the references it lacked will not come with it: the cancel goes out
        // with what the order carries instead of waiting for good.
        std::unique_lock<boost::shared_mutex> lock(m_mutexOrders);
        // The order's lock is taken inside the book's lock here. Other code must therefore not
        // take m_mutexOrders while it holds an order's lock, or the two can deadlock.
        IData::Lock orderLock(*order);
        const int brokerType = order->m_accountInfo ? order->m_accountInfo->m_nBrokerType : 0;
        const uint64_t number = orderNumberLocked(*order);
        if (!m_setReplied.count(number) && waitsForReply(brokerType, *order->m_orderTag)) {
            // A second cancel asked while one waits goes out with it: its own callback learns so at once.
            if (!m_mapCancelling.emplace(number, WaitingCancel{order, callback}).second) {
                lock.unlock();
                postCancelOutcome(callback, {}, utils::KDError(-1));
            }
            return;
        }
    }
    const int64_t now = m_pPrimitive->getCurrentTime();
    double sinceLast = 0;
    double delay = 0;
    int count = 0;
    {
        IData::Lock lock(*order);
        sinceLast = double(now) - order->m_dLastCancelTime;
        delay = order->m_dCancelDelay;
        count = order->m_nCancelCount;
    }
    // With a count of 0, 1 or 2 the cancel goes out at once. From the fourth on, the order's
    // cancel delay must have passed since the last one; the small tolerance absorbs rounding in
    // the doubles.
    if (count < CANCELS_AT_ONCE || sinceLast - delay >= -1e-5) {
        {
            IData::Lock lock(*order);
            order->m_dLastCancelTime = double(m_pPrimitive->getCurrentTime());
            // Raised before the send, so that a timer armed with the older count sees that it has
            // been overtaken and drops its own cancel.
            ++order->m_nCancelCount;
        }
        const auto task = self();
        m_pPrimitive->cancel(
            order->m_accountInfo, order,
            [task, order, callback](utils::KDError error, boost::shared_ptr<IData> reply) {
                task->onCancelCallback(error, reply, order, callback);
            },
            false, false);
        return;
    }
    // The rest of the delay on the host's clock, in whole seconds rounded up and at least one, so
    // that a held cancel never re-arms at once.
    double wait = std::max(1.0, std::ceil(delay - sinceLast - 1e-5));
    if (count >= CANCELS_SLOWED) wait = std::max(wait, SLOWED_WAIT_SECONDS);
    wait = std::min(wait, MAX_WAIT_SECONDS);
    const auto task = self();
    startTimer(int(wait) * 1000, true, [task, order, callback, count] { task->onCancelTimer(order, callback, count); });
}

// cancelCount is the order's count when the timer was armed. An unchanged count means that no
// other cancel has been sent since, so this one is tried again from the start.
void TaskImp::onCancelTimer(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback, int cancelCount) {
    int count = 0;
    {
        IData::Lock lock(*order);
        count = order->m_nCancelCount;
    }
    if (count > cancelCount) return;  // another cancel went out meanwhile
    cancel_async(order, std::move(callback));
}

// Passes the host's answer to a cancel on to its caller. A failure is also stored in the order and
// carries no record; a success hands over the reply and leaves the order's error fields alone.
// Neither marks the order as finished, which is left to the order pushes.
void TaskImp::onCancelCallback(utils::KDError error, const boost::shared_ptr<IData>& reply,
                               const boost::shared_ptr<COrderInfo>& order, OrderCallback callback) {
    boost::shared_ptr<IData> record;
    utils::KDError outcome;
    {
        IData::Lock lock(*order);
        if (!error.isSuccess()) {
            outcome = utils::KDError(error.errorID(), error.errorMsg());
        } else if (!reply) {
            outcome = utils::KDError(ERROR_NO_CANCEL_REPLY, "撤单无数据响应");
        } else {
            record = reply;
        }
        if (!outcome.isSuccess()) {
            order->m_nErrorId = outcome.errorID();
            order->m_strErrorMsg = outcome.errorMsg();
        }
    }
    postCancelOutcome(callback, record, outcome);
}

}  // namespace kdservice
