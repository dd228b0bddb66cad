// How the task centre hands the host's pushes to its tasks, and the host's entry points that act
// on registered tasks.
#include "taskcenter/TaskCenter.h"

#include "taskimp/TaskImp.h"

#include "corerecs/ExchangeStatus.h"
#include "corerecs/TradePushes.h"
#include "tbfunc/TraderCenter.h"
#include "utils/Log.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>

namespace kdservice {
namespace {

constexpr int EXCHANGE_STATUS_TRADING = 50;

}  // namespace

// Subscriptions are kept per account, not per task: the first task of an account makes them, and
// later calls find the entries and add nothing. Without an account or a data centre it returns
// silently, and a later call can still subscribe.
void TaskCenter::subscribe(const boost::shared_ptr<TaskImp>& task) {
    const auto account = getAccountInfo(task);
    const auto dataCenter = TraderCenter::instance()->getDataCenter();
    if (!account || !dataCenter) return;
    const std::string accountKey = account->getKey();
    const auto centre = shared_from_this();
    const auto strand = m_strand;
    // Each handler runs on the strand "tasks".
    const auto onStrand = [centre, strand](void (TaskCenter::*handler)(const boost::shared_ptr<IData>&)) {
        // The callback holds the centre and the strand by shared pointer, so both outlive a push
        // that is still queued. It only posts: the thread that delivers the push never runs task
        // code.
        return IDataCenter::DataCallback([centre, strand, handler](const boost::shared_ptr<IData>& push) {
            boost::asio::post(*strand, [centre, handler, push] { (centre.get()->*handler)(push); });
        });
    };
    // onAccountInited erases entries of these maps under the same mutex, so each check and the
    // insertion after it must stay inside one lock.
    std::lock_guard<std::recursive_mutex> lock(m_subscribeMutex);
    if (!m_orderSubscriptions.count(accountKey))
        m_orderSubscriptions[accountKey] =
            dataCenter->subscribeAccountData(accountKey, COrderDetailV2::TYPE_ID, onStrand(&TaskCenter::onOrder));
    if (!m_orderErrorSubscriptions.count(accountKey))
        m_orderErrorSubscriptions[accountKey] =
            dataCenter->subscribeData(COrderError::TYPE_ID, onStrand(&TaskCenter::onOrderError));
    if (!m_cancelErrorSubscriptions.count(accountKey))
        m_cancelErrorSubscriptions[accountKey] =
            dataCenter->subscribeData(CCancelError::TYPE_ID, onStrand(&TaskCenter::onCancelError));
    if (!m_dealSubscriptions.count(accountKey))
        m_dealSubscriptions[accountKey] =
            dataCenter->subscribeAccountData(accountKey, CDealDetailV2::TYPE_ID, onStrand(&TaskCenter::onDeal));
    if (!m_exchangeStatusSubscriptions.count(accountKey))
        m_exchangeStatusSubscriptions[accountKey] = dataCenter->subscribeAccountData(
            accountKey, CExchangeStatus::TYPE_ID, onStrand(&TaskCenter::onExchangeStatus));
}

// The cast gives null for a push of another type. Such a push, like one whose tag leads to no
// task, is dropped without a log line. The other tag-routed handlers below follow the same
// pattern.
void TaskCenter::onOrder(const boost::shared_ptr<IData>& push) {
    const auto order = boost::dynamic_pointer_cast<COrderDetailV2>(push);
    if (const auto task = order ? taskOfTag(order->m_taskTag) : boost::shared_ptr<TaskImp>()) task->onOrder(order);
}

void TaskCenter::onDeal(const boost::shared_ptr<IData>& push) {
    const auto deal = boost::dynamic_pointer_cast<CDealDetailV2>(push);
    if (const auto task = deal ? taskOfTag(deal->m_taskTag) : boost::shared_ptr<TaskImp>()) task->onDeal(deal);
}

void TaskCenter::onOrderError(const boost::shared_ptr<IData>& push) {
    const auto error = boost::dynamic_pointer_cast<COrderError>(push);
    // The cast record serves to find the task; the task itself is handed the push as it came.
    if (const auto task = error ? taskOfTag(error->m_zuTag) : boost::shared_ptr<TaskImp>()) task->onOrderError(push);
}

void TaskCenter::onCancelError(const boost::shared_ptr<IData>& push) {
    const auto error = boost::dynamic_pointer_cast<CCancelError>(push);
    if (const auto task = error ? taskOfTag(error->m_zuTag) : boost::shared_ptr<TaskImp>()) task->onCancelError(push);
}

// A status push carries no task tag here, so it goes to every indexed task that is running, and
// only when the instrument status is the trading one.
void TaskCenter::onExchangeStatus(const boost::shared_ptr<IData>& push) {
    const auto status = boost::dynamic_pointer_cast<CExchangeStatus>(push);
    if (!status || status->m_nInstrumentStatus != EXCHANGE_STATUS_TRADING) return;
    // The shared lock is held while the tasks handle the push, so a task's handler must not lock
    // the index exclusively on this thread.
    boost::shared_lock<boost::shared_mutex> lock(m_indexMutex);
    for (const auto& entry : m_taskIndex)
        if (entry.second->status() == TASK_STATUS_RUNNING) entry.second->onExchangeStatus(push);
}

// Renews an account's subscriptions and brings its tasks up to date. The old entries go first,
// because subscribe skips an account that still has them. With two unfinished tasks, the first one
// posted subscribes anew and the second finds the entries in place.
void TaskCenter::onAccountInited(const boost::shared_ptr<CAccountInfo>& account) {
    if (!account) return;
    const std::string accountKey = account->getKey();
    {
        // This block ends the lock before the tasks are collected and posted.
        std::lock_guard<std::recursive_mutex> lock(m_subscribeMutex);
        for (auto* subscriptions : {&m_orderSubscriptions, &m_orderErrorSubscriptions, &m_cancelErrorSubscriptions,
                                    &m_dealSubscriptions, &m_exchangeStatusSubscriptions})
            subscriptions->erase(accountKey);
    }
    // A task's orders and its end are its strand's, where its pushes and timers change them: the
    // account's records reach it there too.
    const auto centre = shared_from_this();
    for (const auto& task : getAccountTasks(account)) {
        boost::asio::post(*m_strand, [centre, task, account] {
            // Asked on the strand and not when posting, since a task may complete while this work
            // waits in the queue.
            if (task->isCompleted()) {
                task->complete();
            } else {
                // The task takes in the account before subscribe can bring it new pushes.
                task->onAccountInited(account);
                centre->subscribe(task);
            }
        });
    }
}

// Copies an order's new state into the task's own record with the same key and saves it. Returns
// false, with nothing changed, when the order has no tag, its task or detail is not found, or no
// stored order has the key; an unknown order is not added.
bool TaskCenter::updateOrderInfo(const boost::shared_ptr<COrderInfo>& order) {
    if (!order) return false;
    int64_t groupId = 0;
    int64_t taskId = 0;
    std::string key;
    {
        // Tag and key are read out under the order's lock, which ends before the detail is locked.
        // The search below may therefore lock this same object again if it is the stored one.
        IData::Lock lock(*order);
        if (!order->m_zuTag) return false;
        groupId = order->m_zuTag->m_nGroupId;
        taskId = order->m_zuTag->m_nTaskId;
        key = order->getKey();
    }
    const auto task = getTaskById(groupId, taskId);
    const auto detail = task ? task->getTaskDetail() : boost::shared_ptr<CTaskDetail>();
    if (!detail) return false;
    boost::shared_ptr<COrderInfo> stored;
    {
        IData::Lock lock(*detail);
        for (const auto& candidate : detail->m_vOrders) {
            if (!candidate) continue;
            // Locks nest from the detail to its orders; code that takes both should keep this
            // order.
            IData::Lock candidateLock(*candidate);
            if (candidate->getKey() == key) {
                stored = candidate;
                break;
            }
        }
        if (!stored) return false;
        // The task's threads read the stored order under its lock (its key among others): the
        // copy, which replaces its nested records, holds it too.
        if (stored != order) {
            IData::Lock storedLock(*stored);
            IData::Lock orderLock(*order);
            *stored = *order;
        }
    }
    // Saved after the detail's lock is released, and also when the caller passed the stored object
    // itself and nothing was copied.
    saveTaskOrder(task, stored);
    return true;
}

// Returns nothing to the caller: a missing task, a missing detail and a refused update show up
// only as error lines in the log.
void TaskCenter::updateTask(int groupId, int taskId, const ETaskStatus& status, const std::string& first,
                            const std::string& second) {
    const auto task = getTaskById(groupId, taskId);
    if (!task) {
        KD_LOG_ERROR(g_KDStdLogger, "[cmd|?] [task|{0}-{1}] no task", groupId, taskId);
        return;
    }
    const auto detail = task->getTaskDetail();
    // The order tag is required up front because the failure line below reads the command id from
    // it.
    if (!detail || !detail->m_pOrderTag) {
        KD_LOG_ERROR(g_KDStdLogger, "[cmd|?] [task|{0}-{1}] no task detail", groupId, taskId);
        return;
    }
    std::string result;
    // The two texts change places here: update takes second before first. On failure, result holds
    // the text that is logged.
    if (!task->update(status, second, first, result))
        KD_LOG_ERROR(g_KDStdLogger, "[cmd|{0}] [task|{1}-{2}] update task status fail, {3}",
                     detail->m_pOrderTag->m_nCommandId, groupId, taskId, result);
}

}  // namespace kdservice
