#pragma once
#include "basetask/BaseTask.h"
#include "basetask/BaseTaskLogic.h"
#include "basetask/OrderWaiter.h"

#include "corerecs/PriceData.h"
#include "corerecs/TradePushes.h"
#include "orderrecs/CodeOrderParam.h"
#include "orderrecs/ExtraParams.h"
#include "orderrecs/OrderInfo.h"
#include "tbfunc/CQuoteRequest.h"
#include "tbfunc/IDataCenter.h"
#include "tbfunc/IPrimitive.h"

#include "utils/StringMapSum.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kdservice {

// The market name of a market type number (0 "SH", 1 "SZ", 70 and 76 "BJ", ...); "" for a type
// without one.
std::string marketNameOfType(int type);

// The one concrete task: a BaseTask with its logic, its order book, its quote and data
// subscriptions and the services it gives its logic (quotes, timers, reports, completion).
//
// Made by the task centre as a boost::shared_ptr on the strand "tasks"; every operation runs on
// that strand, and every step the task posts or arms binds self(), so a pending handler keeps the
// task alive. Members not guarded by a lock of their own rely on the strand.
class TaskImp : public BaseTask {
public:
    using PriceCallback = std::function<void(boost::shared_ptr<CPriceData>)>;
    using DataCallback = boost::function<void(boost::shared_ptr<IData>)>;
    using OrderCallback = BaseTaskLogic::OrderCallback;

    TaskImp(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail);
    ~TaskImp() override = default;

    // IData::getKey of the detail: the key under which the task centre saves the task.
    std::string getKey();

    boost::shared_ptr<BaseTaskLogic> getTaskLogic() const { return m_pTaskLogic; }
    // Attaches the logic and starts the report timer where the task's tag asks for one.
    void setTaskLogic(const boost::shared_ptr<BaseTaskLogic>& logic);
    void setTaskOptType(ETaskOptType type) { m_eTaskOptType = type; }
    boost::shared_ptr<CAutoPriceParam> getAutoPriceParam() const { return m_pAutoPriceParam; }
    // An empty parameter keeps the one set before.
    void setAutoPriceParam(boost::shared_ptr<CAutoPriceParam> param);

    // Every order of the task in ascending order number.
    std::vector<boost::shared_ptr<COrderInfo>> getOrders();
    // The order whose number is utils::hash(key), or an empty pointer.
    boost::shared_ptr<COrderInfo> getOrderInfo(const std::string& key);
    // The order parameter of the instrument (utils::zuStockKey), or an empty pointer.
    boost::shared_ptr<CCodeOrderParam> getParam(const std::string& instrumentKey);
    // Sets the detail's parameter information of paramKey to text (the text comes first).
    void appendParamInfo(const std::string& text, const std::string& paramKey);

    bool isFinished() const;          // status above 6
    bool isCompleteOrCancel() const;  // status above 4
    bool isPaused() const;            // status 4
    // Every order finished and the status 7, 8, 10 or 11.
    bool isCompleted();
    // Running, and no logic or a logic that is not running.
    bool isWaitingRun();

    // Start the logic (run through the strand, runInstantly at once), or wake the task's waiter
    // when the logic runs already; nothing without a logic.
    void run() override;
    void runInstantly() override;
    void resume() override;
    // run() when the task is running and its detail keeps the tag's task id.
    void tryRun();
    // The logic's update; false without a logic.
    bool update(const ETaskStatus& status, const std::string& first, const std::string& second, std::string& out);
    // The logic's order; false, error untouched, without a logic.
    bool order(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback, utils::KDError& error);

    // Places one order of the task at the host. A refusal (the task not running, an invalid
    // operation, an account the host has no data of) is left in the order's m_nErrorId and
    // m_strErrorMsg by the time the call returns; every outcome reaches the callback on the strand.
    void order_async(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback);
    // Cancels the task's working order whose number is utils::hash(orderKey); false, with error -1,
    // when there is none.
    bool cancel(const std::string& orderKey, utils::KDError& error);
    // Cancels one order of the task: at once for its first three cancels, else paced by its
    // m_dCancelDelay; a cancel asked before the order reply brought the broker's reference waits
    // for the reply. Its outcome reaches the callback on the strand, once.
    void cancel_async(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback);

    // Cancels the unfinished orders (option type 0), drops the quote subscriptions and stops the
    // logic, which stays attached.
    void stop() override;
    // The host's pushes about the task's orders, on the strand (the task centre routes them): each
    // finds its order by number and brings it up to date, publishes it (539) and saves and reports
    // the task; a push for an order the task does not know, or a record of another type, is
    // dropped. An order push may complete the task (its dealt volume reaches the parameters') or
    // end a paused one without subscribers and running orders.
    void onOrder(const boost::shared_ptr<COrderDetailV2>& push);
    void onDeal(const boost::shared_ptr<CDealDetailV2>& push);
    void onOrderError(const boost::shared_ptr<IData>& push);
    // Publishes the CCancelError itself (557).
    void onCancelError(const boost::shared_ptr<IData>& push);
    // Publishes the CExchangeStatus (570).
    void onExchangeStatus(const boost::shared_ptr<IData>& push);
    // fn gets every record the task publishes of the data type (a record type's base id), on the
    // strand; a subscription lasts as long as the task.
    void subscribe(int dataType, DataCallback fn);

    // After a restart, with m_vOrders holding the stored orders: files them in the order book,
    // settles the status (a running task without auto-run pauses, a paused one with it runs, one
    // whose dealt volume covers its orders and parameters completes) and reports.
    void load() override;
    // Once the host has initialised the account: brings every restored order up to date with the
    // account's current record of it. A restored order of the account that the host's records do
    // not hold is not live: it becomes final with its dealt volume and the error
    // ERROR_ORDER_NOT_AT_HOST, so that its undealt volume is ordered again. Each restored order is
    // reconciled so once, at the first initialisation of its account; orders sent since the
    // restore never are. On the strand, which alone changes the dealt volumes.
    void onAccountInited(boost::shared_ptr<CAccountInfo> account);
    // Queues the task at the task centre for its next save.
    void save() override;

    // The host's quote, asked again about once a millisecond until one arrives or timeout
    // milliseconds have passed on the monotonic clock (0 or less: the first answer). May return
    // an empty or invalid quote; logs the price, or an ERROR line when it is invalid.
    boost::shared_ptr<CPriceData> getPrice(int platform, const std::string& market, const std::string& code,
                                           int timeout);
    // Every quote of the instrument to fn on the strand; the subscription is not recorded.
    void getPrice_async(int platform, const std::string& market, const std::string& code, PriceCallback fn);
    // One lasting subscription per instrument: quotes reach fn on the strand while a logic is
    // attached; a second subscription of the same instrument is ignored, an empty fn too.
    void subscribePrice(int platform, const std::string& market, const std::string& code, PriceCallback fn);

    // Calls fn on the strand after ms milliseconds, and again every ms while a logic is attached
    // unless once; no call after the logic is gone. Cannot be cancelled.
    void startTimer(int ms, bool once, std::function<void()> fn);

    // Reports the detail to the host: at once, or, while the report timer runs, at its next tick.
    void report() override;
    // Sets the running task's message to text and reports it (posted onto the strand).
    void reportRunningStatus(const std::string& text);
    void reportComposeRunningStatus();

    // How a logic ends its task: with a message, a stop (or, on exception, an exception stop) by
    // the system with that reason; without one, a completion once no order works.
    void setCompleted(bool exception, const std::string& message);
    // Releases the logic, the waiter and the quote subscriptions once every order is finished
    // and the task is over; flushes the last report of a task with a report timer.
    void complete() override;

protected:
    // A cancel that waits for the order reply, with the callback that gets its outcome.
    struct WaitingCancel {
        boost::shared_ptr<COrderInfo> order;
        OrderCallback callback;
    };

    boost::shared_ptr<TaskImp> self();

    // The work of a push on its found order; reserved is not read.
    void onOrder(const boost::shared_ptr<COrderInfo>& order, int64_t reserved,
                 const boost::shared_ptr<COrderDetailV2>& push);
    void onOrderError(const boost::shared_ptr<COrderInfo>& order, int64_t reserved,
                      const boost::shared_ptr<COrderError>& push);
    void onCancelError(const boost::shared_ptr<COrderInfo>& order, int64_t reserved,
                       const boost::shared_ptr<CCancelError>& push);
    // Calls the subscribers of the record's base id, in the order they subscribed.
    void pushData(const boost::shared_ptr<IData>& record);

    // The restored orders and the account's current records of them, by order number.
    void onAccountInited(boost::shared_ptr<CAccountData> accountData,
                         const std::map<uint64_t, boost::shared_ptr<COrderDetailV2>>& details);
    void resumeOrder(boost::shared_ptr<COrderInfo> order, boost::shared_ptr<COrderDetailV2> detail,
                     boost::shared_ptr<CAccountData> accountData);
    // Makes the restored order that the host does not hold final (see onAccountInited).
    void dropLostOrder(const boost::shared_ptr<COrderInfo>& order);
    // Instruments whose order records count as wholly dealt unless junk (kinds 1062, 1117, 1173).
    static bool isSpecialKind(int marketType, const std::string& code);

    // The price type of the logic's first parameter of the order's instrument and operation, else
    // of its first parameter; PRTP_INVALID without a logic or parameters.
    EPriceType confirmPriceType(const boost::shared_ptr<COrderInfo>& order);
    // The replies of the host, on the host's thread.
    void onOrderCallback(utils::KDError error, const boost::shared_ptr<IData>& reply,
                         const boost::shared_ptr<COrderInfo>& order, OrderCallback callback);
    void onCancelCallback(utils::KDError error, const boost::shared_ptr<IData>& reply,
                          const boost::shared_ptr<COrderInfo>& order, OrderCallback callback);
    // A paced cancel's time has come: it goes out unless another cancel went out meanwhile.
    void onCancelTimer(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback, int cancelCount);
    // Hand the record and the error to the callback, when there is one (on the strand).
    void doOrderCallback(OrderCallback callback, const boost::shared_ptr<IData>& record, const utils::KDError& error);
    void doCancelCallback(OrderCallback callback, const boost::shared_ptr<IData>& record, const utils::KDError& error);

    int getOrderParamIndex(const std::string& instrumentKey);
    void genOrderParamIndex();

    void doDispatchTaskInfo(ETaskStatus status, const std::string& message) override;
    void onGetPriceCallback(const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<CQuoteRequest>& request,
                            const PriceCallback& fn);
    void onPriceCallback(const boost::shared_ptr<CPriceData>& quote, const PriceCallback& fn);
    void onTimer(int ms, bool once, const std::function<void()>& fn, const boost::system::error_code& error);
    void startReportTimer();
    void onReportTimer();
    void doReport();
    void doReportRunningStatus(const std::string& text);

    boost::shared_ptr<BaseTaskLogic> m_pTaskLogic;
    boost::shared_ptr<OrderWaiter> m_pOrderWaiter;
    bool m_bReportPending = false;
    bool m_bReportDirect = true;
    // Dealt volume per order number, summed in 64 bits.
    utils::TStringMapSum<int64_t> m_mapDealtVolume;

    boost::shared_mutex m_mutexOrders;  // the four order containers, by order number
    std::map<uint64_t, boost::shared_ptr<COrderInfo>> m_mapOrders;
    std::map<uint64_t, WaitingCancel> m_mapCancelling;
    // Numbers of the orders whose reply has come: a cancel of one never waits for the reply again.
    std::set<uint64_t> m_setReplied;

    boost::shared_mutex m_mutexQuotes;  // m_mapQuoteSubs, always exclusive
    std::map<std::string, boost::shared_ptr<CQuoteRequest>> m_mapQuoteSubs;

    boost::shared_mutex m_mutexDataSubs;  // m_mapDataSubs
    std::map<int, std::list<boost::function<void(boost::shared_ptr<IData>)>>> m_mapDataSubs;

    boost::shared_ptr<CAutoPriceParam> m_pAutoPriceParam;
    ETaskOptType m_eTaskOptType = TASK_OPT_CANCEL_ORDERS_ON_STOP;

    boost::shared_mutex m_mutexParamIndex;  // m_mapParamIndex, always exclusive
    std::map<std::string, int> m_mapParamIndex;

    std::set<uint64_t> m_setFinished;  // hash keys of the finished orders
    // Numbers of the restored orders that were not final, until their account's records are read.
    std::set<uint64_t> m_setUnreconciled;

    boost::shared_ptr<IDataCenter> m_pDataCenter;
    boost::shared_ptr<IPrimitive> m_pPrimitive;

private:
    // Stamps a refusal of order_async on the order and posts it to the callback.
    void refuseOrder(const boost::shared_ptr<COrderInfo>& order, const OrderCallback& callback, int errorId,
                     const std::string& text);
    // Posts an outcome to the callback on the strand.
    void postOrderOutcome(const OrderCallback& callback, const boost::shared_ptr<IData>& record,
                          const utils::KDError& error);
    void postCancelOutcome(const OrderCallback& callback, const boost::shared_ptr<IData>& record,
                           const utils::KDError& error);
    // Files a sent order in the book under its number and logs an order the book cannot hold.
    void registerOrder(const boost::shared_ptr<COrderInfo>& order);
    // Queues the order at the task centre for its next save.
    void saveOrder(const boost::shared_ptr<COrderInfo>& order);
    // Counts the order of the hash key among the finished ones. On the strand.
    void noteFinished(uint64_t hashKey);
    // Notes that the order's reply has come, then takes the order's waiting cancel out and sends
    // it, or tells its callback that there is no working order to cancel.
    void releaseWaitingCancel(uint64_t number, bool accepted);

    // Ends the quote subscriptions at the primitive and forgets them.
    void dropQuoteSubscriptions();
    // Every order counts as finished (m_setFinished holds as many entries as m_mapOrders).
    bool allOrdersFinished() const;
    // The order of the book under the number, or an empty pointer.
    boost::shared_ptr<COrderInfo> findOrder(uint64_t number);
};

}  // namespace kdservice
