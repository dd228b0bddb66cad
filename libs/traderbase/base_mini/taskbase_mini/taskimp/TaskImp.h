#pragma once
#include "basetask/BaseTask.h"
#include "basetask/BaseTaskLogic.h"
#include "basetask/OrderWaiter.h"

#include "corerecs/PriceData.h"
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

    ETaskStatus status() const;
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

    // Drops the quote subscriptions and stops the logic, which stays attached.
    void stop() override;
    // Until tasks are restored after a restart, only reports the task.
    void load() override;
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
    boost::shared_ptr<TaskImp> self();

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

    boost::shared_mutex m_mutexOrders;  // the three order containers below
    std::map<int64_t, boost::shared_ptr<COrderInfo>> m_mapOrders;
    std::map<int64_t, boost::shared_ptr<COrderInfo>> m_mapCancelling;

    boost::shared_mutex m_mutexQuotes;  // m_mapQuoteSubs, always exclusive
    std::map<std::string, boost::shared_ptr<CQuoteRequest>> m_mapQuoteSubs;

    boost::shared_mutex m_mutexDataSubs;  // m_mapDataSubs
    std::map<int, std::list<boost::function<void(boost::shared_ptr<IData>)>>> m_mapDataSubs;

    boost::shared_ptr<CAutoPriceParam> m_pAutoPriceParam;
    ETaskOptType m_eTaskOptType = TASK_OPT_CANCEL_ORDERS_ON_STOP;

    boost::shared_mutex m_mutexParamIndex;  // m_mapParamIndex, always exclusive
    std::map<std::string, int> m_mapParamIndex;

    std::set<uint64_t> m_setFinished;  // hash keys of the finished orders

    boost::shared_ptr<IDataCenter> m_pDataCenter;
    boost::shared_ptr<IPrimitive> m_pPrimitive;

private:
    // Every order counts as finished (m_setFinished holds as many entries as m_mapOrders).
    bool allOrdersFinished() const;
};

}  // namespace kdservice
