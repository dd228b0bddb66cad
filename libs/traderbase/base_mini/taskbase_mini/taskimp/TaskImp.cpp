/*
 * Sets up a task around its detail record, answers questions about its orders, parameters and
 * status, and passes run, update and order calls on to the attached logic. Until a logic is
 * attached those calls do nothing or return false. Completion is judged by comparing the size of
 * the finished set with that of the order book, so both have to be kept in step. The primitive and
 * the data centre are fetched once at construction and kept, while the task centre is asked for
 * again at each save.
 */
#include "taskimp/TaskImp.h"

#include "basetask/TaskLog.h"

#include "recordhub/OrderDetailHelper.h"
#include "tbfunc/TraderCenter.h"

#include "utils/Hash.h"
#include "utils/KDError.h"
#include "utils/StockKey.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <mutex>

namespace kdservice {

namespace {

// Tasks with this order type get their parameter index filled at construction; for others
// getOrderParamIndex fills it entry by entry as instruments are asked for.
constexpr int ORDER_TYPE_INDEXED_AT_START = 4;
constexpr int ERROR_ORDER_NOT_CANCELLABLE = 100500;
constexpr int ERROR_ORDER_JUNK = 100015;

}  // namespace

TaskImp::TaskImp(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail)
    : BaseTask(std::move(strand), std::move(detail)) {
    // Tests the member, since the argument has been moved into the base, and must come before
    // genOrderParamIndex, which dereferences the detail.
    if (!m_taskDetail) throw utils::KDError(-1, "a task needs its detail record");
    m_pOrderWaiter = boost::make_shared<OrderWaiter>();
    genOrderParamIndex();
    const auto locator = TraderCenter::instance();
    m_pPrimitive = locator->getPrimitive();
    m_pDataCenter = locator->getDataCenter();
    // Every quote, time and report of the task goes through these two: a task made before the
    // host wired them could only fail later, on the strand.
    if (!m_pPrimitive || !m_pDataCenter)
        throw utils::KDError(-1, "the locator holds no primitive or no data centre: wire the host first");
}

// Works only while a shared_ptr owns the task, so it cannot be used in the constructor. The
// downcast holds because the object is a TaskImp.
boost::shared_ptr<TaskImp> TaskImp::self() { return boost::static_pointer_cast<TaskImp>(shared_from_this()); }

std::string TaskImp::getKey() { return m_taskDetail->getKey(); }

void TaskImp::setAutoPriceParam(boost::shared_ptr<CAutoPriceParam> param) {
    if (param) m_pAutoPriceParam = std::move(param);
}

// Copies the pointers under the lock, so a caller such as stop() can walk the list without holding
// the book. The orders themselves are shared, not copied, and reading their changing fields takes
// their own lock.
std::vector<boost::shared_ptr<COrderInfo>> TaskImp::getOrders() {
    boost::shared_lock<boost::shared_mutex> lock(m_mutexOrders);
    std::vector<boost::shared_ptr<COrderInfo>> orders;
    orders.reserve(m_mapOrders.size());
    for (const auto& entry : m_mapOrders) orders.push_back(entry.second);
    return orders;
}

boost::shared_ptr<COrderInfo> TaskImp::getOrderInfo(const std::string& key) {
    boost::shared_lock<boost::shared_mutex> lock(m_mutexOrders);
    const auto found = m_mapOrders.find(utils::hash(key));
    return found == m_mapOrders.end() ? boost::shared_ptr<COrderInfo>() : found->second;
}

void TaskImp::genOrderParamIndex() {
    const auto& tag = m_taskDetail->m_pOrderTag;
    if (!tag || tag->m_nOrderType != ORDER_TYPE_INDEXED_AT_START) return;
    std::unique_lock<boost::shared_mutex> lock(m_mutexParamIndex);
    const auto& params = m_taskDetail->m_params;
    // An empty entry is skipped but keeps its place: in a list of an empty entry followed by A, A
    // is filed under 1. An instrument listed twice ends up with its later position.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i]) m_mapParamIndex[utils::zuStockKey(params[i]->m_strMarket, params[i]->m_strCode)] = int(i);
}

int TaskImp::getOrderParamIndex(const std::string& instrumentKey) {
    // Exclusive even for a lookup, because a miss in the index is followed by a scan that writes
    // what it finds.
    std::unique_lock<boost::shared_mutex> lock(m_mutexParamIndex);
    const auto found = m_mapParamIndex.find(instrumentKey);
    if (found != m_mapParamIndex.end()) return found->second;
    const auto& params = m_taskDetail->m_params;
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i] && utils::zuStockKey(params[i]->m_strMarket, params[i]->m_strCode) == instrumentKey) {
            m_mapParamIndex[instrumentKey] = int(i);
            return int(i);
        }
    }
    // A failed search is not remembered, so asking again for an unknown instrument scans the list
    // and logs again.
    KD_TASK_LOG(utils::LOG_ERROR, "kdservice::TaskImp::getOrderParamIndex", m_strLogTag, "cannot find orderparam key");
    return -1;
}

boost::shared_ptr<CCodeOrderParam> TaskImp::getParam(const std::string& instrumentKey) {
    const int index = getOrderParamIndex(instrumentKey);
    if (index < 0) return {};
    const auto& params = m_taskDetail->m_params;
    // The index is only ever made from positions of this list, which never shrinks; the test
    // keeps a list replaced by a shorter one from being read past its end.
    return size_t(index) < params.size() ? params[index] : boost::shared_ptr<CCodeOrderParam>();
}

void TaskImp::appendParamInfo(const std::string& text, const std::string& paramKey) {
    // The map belongs to the detail record, so the record's own lock guards it. A later text for
    // the same key replaces the earlier one.
    IData::Lock lock(*m_taskDetail);
    m_taskDetail->m_mapParamInfo[paramKey] = text;
}

bool TaskImp::isFinished() const { return status() > 6; }
bool TaskImp::isCompleteOrCancel() const { return status() > 4; }
bool TaskImp::isPaused() const { return status() == TASK_STATUS_PAUSED; }

// Compares counts, not keys, so a task without orders passes (0 >= 0), and one with three orders
// passes once three different keys have been noted.
bool TaskImp::allOrdersFinished() const { return m_setFinished.size() >= m_mapOrders.size(); }

bool TaskImp::isCompleted() {
    const int status = this->status();
    return allOrdersFinished() && status > 6 && status < 12 && status != 9;
}

bool TaskImp::isWaitingRun() {
    boost::shared_lock<boost::shared_mutex> lock(m_mutexOrders);
    return status() == TASK_STATUS_RUNNING && (!m_pTaskLogic || !m_pTaskLogic->isRunning());
}

void TaskImp::run() {
    if (!m_pTaskLogic) return;
    // A logic already at work is not started a second time; waking the waiter lets it go on from
    // where it waits.
    if (m_pTaskLogic->isRunning()) {
        if (m_pOrderWaiter) m_pOrderWaiter->notify();
    } else {
        m_pTaskLogic->run();
    }
}

void TaskImp::runInstantly() {
    if (!m_pTaskLogic) return;
    if (m_pTaskLogic->isRunning()) {
        if (m_pOrderWaiter) m_pOrderWaiter->notify();
    } else {
        m_pTaskLogic->runInstantly();
    }
}

void TaskImp::resume() { run(); }

void TaskImp::tryRun() {
    if (status() == TASK_STATUS_RUNNING && m_taskDetail->m_bTaskIdFromTag) run();
}

bool TaskImp::update(const ETaskStatus& status, const std::string& first, const std::string& second, std::string& out) {
    return m_pTaskLogic ? m_pTaskLogic->update(status, first, second, out) : false;
}

bool TaskImp::order(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback, utils::KDError& error) {
    return m_pTaskLogic ? m_pTaskLogic->order(order, callback, error) : false;
}

// Cancels go out before the subscriptions are dropped and the logic is stopped. They carry an
// empty callback, so no one is told their outcome.
void TaskImp::stop() {
    if (m_eTaskOptType == TASK_OPT_CANCEL_ORDERS_ON_STOP) {
        for (const auto& order : getOrders()) {
            if (!order) continue;
            int errorId = 0;
            bool finished = false;
            {
                // Error and completion are read under one lock to give a consistent picture; the
                // block ends before cancel_async, so the order's lock is not held across that
                // call.
                IData::Lock lock(*order);
                errorId = order->m_nErrorId;
                finished = COrderDetailHelper::completed(order);
            }
            // 100500 and 100015 mark orders the broker will never work on.
            if (!finished && errorId != ERROR_ORDER_NOT_CANCELLABLE && errorId != ERROR_ORDER_JUNK)
                cancel_async(order, OrderCallback());
        }
    }
    dropQuoteSubscriptions();
    if (m_pTaskLogic) m_pTaskLogic->stop();
}

void TaskImp::save() {
    const auto center = TraderCenter::instance()->getTaskCenter();
    // Without a task centre the save is silently skipped, and saveOrder does the same.
    if (center) center->saveTask(self());
}

void TaskImp::saveOrder(const boost::shared_ptr<COrderInfo>& order) {
    if (const auto center = TraderCenter::instance()->getTaskCenter()) center->saveTaskOrder(self(), order);
}

void TaskImp::noteFinished(uint64_t hashKey) {
    std::unique_lock<boost::shared_mutex> lock(m_mutexOrders);
    // A set, so noting the same order twice counts once; allOrdersFinished depends on that, since
    // it looks at the size alone.
    m_setFinished.insert(hashKey);
}

}  // namespace kdservice
