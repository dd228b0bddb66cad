/*
 * Builds trading tasks, keeps the registry in which they are found, and fills the two queues that
 * saveAll empties. A new task passes through createTask, createTaskLogic, saveTask and subscribe
 * in that order; a restored one comes from load and joins at saveTask. saveTask fills the task set
 * and the indexes, so lookups by ids, group or account find a task only after it. clear empties
 * registry and queues and remembers what it dropped, which makes saveTask refuse those tasks from
 * then on.
 */
#include "taskcenter/TaskCenter.h"

#include "calgorithmtrade/CAlgorithmTrade.h"
#include "taskcenter/CallbackTaskLogic.h"
#include "taskimp/TaskImp.h"

#include "corerecs/CoreConstants.h"
#include "net/RPCEngine.h"
#include "recbag/RecordKey.h"
#include "recordhub/DataHelper.h"
#include "setbook/ConfigMiniCollector.h"
#include "tbfunc/TraderCenter.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/Singleton.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace kdservice {
namespace {

const char* const PAUSED_FOR_RELOAD = "重新加载暂停任务";

}  // namespace

TaskCenter::TaskCenter() : TaskCenter(utils::CSingletonT<net::RPCEngine>::instance()->getStrand("tasks"), nullptr) {}

// m_saveTimer is built from m_strand and not from the parameter, which has been moved from by
// then; this relies on m_strand being declared before m_saveTimer in the class.
TaskCenter::TaskCenter(boost::shared_ptr<Strand> strand, persist::CPersistService* store)
    : m_strand(std::move(strand)), m_pStore(store), m_saveTimer(m_strand->context()) {}

TaskCenter::~TaskCenter() = default;

boost::shared_ptr<TaskImp> TaskCenter::createTask(const std::string&, const boost::shared_ptr<CZuOrderTag>& tag,
                                                  CCodeOrderParamList& params, ESCRIPT_RUN_TYPE, bool useTagId) {
    // A task without tag has no ids, one without an account nobody to trade for.
    if (!tag) {
        KD_LOG_ERROR(g_KDStdLogger, "[kdservice::TaskCenter::createTask] no order tag, task not created");
        return {};
    }
    if (params.m_params.empty() || !params.m_params.front() || !params.m_params.front()->m_accountInfo) {
        KD_LOG_ERROR(g_KDStdLogger, "[kdservice::TaskCenter::createTask] no parameter with an account, task not created");
        return {};
    }
    auto detail = boost::make_shared<CTaskDetail>();
    {
        std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
        // With the counter at 41 a drawn id is 42. The increment happens under the lock so that
        // two threads cannot draw the same id.
        detail->m_nTaskId = useTagId ? tag->m_nTaskId : ++m_nMaxTaskId;
    }
    const auto primitive = TraderCenter::instance()->getPrimitive();
    detail->m_nCreateTime = static_cast<int>(primitive ? primitive->getCurrentTime() : int64_t(utils::getTime()));
    // Assigns only the parameter-list base of the detail, so the id and creation time set above
    // survive.
    static_cast<CCodeOrderParamList&>(*detail) = params;
    // The task works on its own copy of the tag, because the id written next must not show up in
    // the caller's tag.
    auto ownTag = boost::dynamic_pointer_cast<CZuOrderTag>(tag->copy());
    // Tag and detail must carry the same id, since saveTask indexes by the tag's id while saveAll
    // and load key the stored records by the detail's.
    ownTag->m_nTaskId = detail->m_nTaskId;
    detail->m_pOrderTag = ownTag;
    detail->m_bTaskIdFromTag = useTagId;
    detail->m_nGroupId = tag->m_nGroupId;

    const auto strand = utils::CSingletonT<net::RPCEngine>::instance()->getStrand("tasks");
    const auto logic = createTaskLogic(strand, detail);
    const auto task = boost::make_shared<TaskImp>(strand, detail);
    // Task and logic are linked both ways before saveTask makes the task visible to other threads,
    // and the task is registered before subscribe, because a push finds its task through the
    // index.
    task->setTaskLogic(logic);
    logic->setTaskImp(task);
    saveTask(task);
    subscribe(task);
    return task;
}

boost::shared_ptr<BaseTaskLogic> TaskCenter::createTaskLogic(const boost::shared_ptr<Strand>& strand,
                                                             const boost::shared_ptr<CTaskDetail>& detail) {
    auto logic = boost::make_shared<CallbackTaskLogic>(strand, detail);
    if (detail->m_pOrderTag && DataHelper::isAlgoOrderType(detail->m_pOrderTag->m_nOrderType))
        logic->setTrade(boost::make_shared<CAlgorithmTrade>());
    logic->setParam(*detail);
    return logic;
}

boost::shared_ptr<CAccountInfo> TaskCenter::getAccountInfo(const boost::shared_ptr<TaskImp>& task) {
    const auto detail = task ? task->getTaskDetail() : boost::shared_ptr<CTaskDetail>();
    if (!detail || detail->m_params.empty() || !detail->m_params.front()) return {};
    return detail->m_params.front()->m_accountInfo;
}

void TaskCenter::saveTask(const boost::shared_ptr<TaskImp>& task) {
    if (!task) return;
    const std::string taskKey = task->getKey();
    bool added = false;
    {
        std::unique_lock<boost::shared_mutex> lock(m_taskSetMutex);
        // A task dropped by clear still saves itself while pausing; it is neither registered nor
        // queued, so its late state stays out of the next save.
        if (m_droppedTasks.count(task)) return;
        // insert reports true for the first call only, as the set compares by ownership. Repeated
        // saves skip the indexing below, and the group and account lists hold the task once.
        added = m_taskSet.insert(task).second;
    }
    if (added) {
        const auto& tag = task->getTaskDetail()->m_pOrderTag;
        const int64_t groupId = tag ? tag->m_nGroupId : 0;
        // Pushes are looked up by the ids of their tag. Group 7 and task 12 give the index key (7,
        // 12) and an entry in the list of group 7; a task without a tag is filed under group 0
        // with the detail's id.
        const int64_t taskId = tag ? tag->m_nTaskId : task->getTaskDetail()->m_nTaskId;
        {
            std::unique_lock<boost::shared_mutex> lock(m_indexMutex);
            m_taskIndex[TaskKey(groupId, taskId)] = task;
            m_groupIndex[groupId].push_back(task);
        }
        if (const auto account = getAccountInfo(task)) {
            std::unique_lock<boost::shared_mutex> lock(m_accountMutex);
            m_accountIndex[account->getKey()].push_back(task);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(m_pendingTaskMutex);
    // Keyed by task, so several saves between two runs of saveAll leave one entry, and the task is
    // written once, in its state at that time.
    m_pendingTasks[taskKey] = task;
}

void TaskCenter::saveTaskOrder(const boost::shared_ptr<TaskImp>& task, const boost::shared_ptr<COrderInfo>& order) {
    if (!task || !order) return;
    std::string orderKey;
    {
        IData::Lock lock(*order);
        orderKey = order->getKey();
    }
    std::lock_guard<std::recursive_mutex> lock(m_pendingOrderMutex);
    m_pendingOrders[task->getKey()][orderKey] = std::make_pair(task, order);
}

std::vector<boost::shared_ptr<TaskImp>> TaskCenter::getTasks() const {
    boost::shared_lock<boost::shared_mutex> lock(m_taskSetMutex);
    return std::vector<boost::shared_ptr<TaskImp>>(m_taskSet.begin(), m_taskSet.end());
}

boost::shared_ptr<TaskImp> TaskCenter::findTask(int64_t groupId, int64_t taskId) const {
    boost::shared_lock<boost::shared_mutex> lock(m_indexMutex);
    const auto found = m_taskIndex.find(TaskKey(groupId, taskId));
    return found == m_taskIndex.end() ? boost::shared_ptr<TaskImp>() : found->second;
}

boost::shared_ptr<TaskImp> TaskCenter::getTaskById(int64_t groupId, int64_t taskId) const {
    return findTask(groupId, taskId);
}

void TaskCenter::getTasksByGroupId(int64_t groupId, std::vector<boost::shared_ptr<TaskImp>>& tasks) {
    boost::shared_lock<boost::shared_mutex> lock(m_indexMutex);
    const auto found = m_groupIndex.find(groupId);
    if (found != m_groupIndex.end()) tasks.insert(tasks.end(), found->second.begin(), found->second.end());
}

std::vector<boost::shared_ptr<CTaskDetail>> TaskCenter::getTaskByAccount(const std::string& accountKey) {
    std::vector<boost::shared_ptr<CTaskDetail>> details;
    boost::shared_lock<boost::shared_mutex> lock(m_accountMutex);
    const auto found = m_accountIndex.find(accountKey);
    if (found != m_accountIndex.end())
        for (const auto& task : found->second) details.push_back(task->getTaskDetail());
    return details;
}

std::list<boost::shared_ptr<TaskImp>> TaskCenter::getAccountTasks(const boost::shared_ptr<CAccountInfo>& account) {
    if (!account) return {};
    boost::shared_lock<boost::shared_mutex> lock(m_accountMutex);
    const auto found = m_accountIndex.find(account->getKey());
    return found == m_accountIndex.end() ? std::list<boost::shared_ptr<TaskImp>>() : found->second;
}

int TaskCenter::getAlgoTaskId() {
    std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
    return ++m_nMaxTaskId;
}

void TaskCenter::updateMaxTaskId(int taskId) {
    std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
    // Only raises the counter: at 20, an id of 17 changes nothing, while 25 makes the next drawn
    // id 26.
    m_nMaxTaskId = std::max(m_nMaxTaskId, taskId);
}

void TaskCenter::setMaxTradingDay(const std::string& tradingDay) {
    std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
    // The days are compared as text, which matches date order only for a fixed-width form with the
    // year first. An empty argument never replaces a day.
    if (m_strMaxTradingDay < tradingDay) m_strMaxTradingDay = tradingDay;
}

std::string TaskCenter::getTaskTag() {
    std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
    return m_strMaxTradingDay + KEY_SPLITTER + "tasks";
}

std::string TaskCenter::getTaskOrdersTag() {
    std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
    // load leaves out keys containing "orders" when it reads task records, so this word in the tag
    // matters there.
    return m_strMaxTradingDay + KEY_SPLITTER + "ordersinfo_only";
}

std::string TaskCenter::getAlgoTaskTag() {
    std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
    if (m_strAlgoTaskTagPrefix.empty())
        m_strAlgoTaskTagPrefix = ConfigMiniCollector::instance()->getLocalDiskPathHash() + ORDER_LOCAL_INFO_SPLITTER +
                                 "ip" + ORDER_LOCAL_INFO_SPLITTER;
    return m_strAlgoTaskTagPrefix + m_strMaxTradingDay;
}

void TaskCenter::setLoginMode(int mode, const std::string& text) {
    m_nLoginMode = mode;
    m_strLoginMode = text;
}

bool TaskCenter::shouldPromptErrorTask(uint64_t taskHash) {
    std::lock_guard<std::recursive_mutex> lock(m_promptMutex);
    return m_promptedErrorTasks.count(taskHash) == 0;
}

void TaskCenter::insertPromptErrorTask(uint64_t taskHash) {
    std::lock_guard<std::recursive_mutex> lock(m_promptMutex);
    m_promptedErrorTasks.insert(taskHash);
}

void TaskCenter::clear() {
    {
        std::unique_lock<boost::shared_mutex> lock(m_taskSetMutex);
        for (auto dropped = m_droppedTasks.begin(); dropped != m_droppedTasks.end();)
            dropped = dropped->expired() ? m_droppedTasks.erase(dropped) : std::next(dropped);
        for (const auto& task : m_taskSet) {
            // Marked as dropped before the pause goes out, since the pausing task saves itself and
            // saveTask has to recognise it by then.
            m_droppedTasks.insert(task);
            auto record = boost::make_shared<CTaskOpRecord>();
            record->m_eOperator = TASK_OP_PAUSE;
            record->m_nOpTime = static_cast<int>(utils::getTime());
            record->m_strMsg = PAUSED_FOR_RELOAD;
            // m_taskSetMutex is held exclusively here and is not recursive, so dispatch must not
            // call back into the registry on this thread.
            task->dispatch(record);
        }
        m_taskSet.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
        // Restored tasks raise the counter again through updateMaxTaskId in load.
        m_nMaxTaskId = 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_pendingTaskMutex);
        // Changes still queued are discarded; whoever needs them stored runs saveAll first.
        m_pendingTasks.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_pendingOrderMutex);
        m_pendingOrders.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_subscribeMutex);
        for (auto* subscriptions : {&m_orderSubscriptions, &m_orderErrorSubscriptions, &m_cancelErrorSubscriptions,
                                    &m_dealSubscriptions, &m_exchangeStatusSubscriptions})
            subscriptions->clear();
    }
    {
        std::unique_lock<boost::shared_mutex> lock(m_indexMutex);
        m_taskIndex.clear();
        m_groupIndex.clear();
    }
    {
        std::unique_lock<boost::shared_mutex> lock(m_accountMutex);
        m_accountIndex.clear();
    }
    std::lock_guard<std::recursive_mutex> lock(m_promptMutex);
    m_promptedErrorTasks.clear();
}

}  // namespace kdservice
