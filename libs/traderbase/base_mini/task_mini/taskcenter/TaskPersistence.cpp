// How the task centre writes its queued tasks and orders to the store "ZuTradeData" and rebuilds
// the tasks of the trading day from it after a restart.
#include "taskcenter/TaskCenter.h"

#include "taskcenter/TaskRecordKeys.h"
#include "taskimp/TaskImp.h"

#include "commontradefunc/CommonTradeFunc.h"
#include "net/RPCEngine.h"
#include "persist/PersistService.h"
#include "recordhub/DataHelper.h"
#include "recordhub/TaskHelper.h"
#include "tbfunc/TraderCenter.h"
#include "utils/KDError.h"
#include "utils/Log.h"
#include "utils/Singleton.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include <chrono>
#include <climits>

namespace kdservice {
namespace {

constexpr int SAVE_INTERVAL_MS = 3000;
constexpr int LOGIN_MODE_SKIP_FINISHED = 4;
constexpr int TAG_KIND_KEPT_AT_LOGIN = 4;

bool isAlgorithmic(const boost::shared_ptr<CZuOrderTag>& tag) {
    return tag && DataHelper::isAlgoOrderType(tag->m_nOrderType);
}

// Fills the record from the stored document; false, with one WARN naming the key, when the
// document does not decode.
bool decode(IData& record, const std::string& key, const bson::BSONObj& document) {
    // Only KDError is handled. The record may be half filled when the result is false, so callers
    // drop it.
    try {
        record.bsonValueFromObj(document);
        return true;
    } catch (const utils::KDError& error) {
        KD_LOG_WARN(g_KDStdLogger, "[kdservice::TaskCenter::load] stored record {0} does not decode, skipped: {1}", key,
                    error.errorMsg());
        return false;
    }
}

}  // namespace

persist::CPersistService& TaskCenter::store() { return m_pStore ? *m_pStore : *persist::CPersistService::instance(); }

void TaskCenter::saveAll() {
    // One run at a time: a run that returned while another still held records it had taken from
    // the queue would let its caller's flush miss them.
    std::lock_guard<std::mutex> oneRun(m_saveAllMutex);
    std::map<std::string, boost::shared_ptr<TaskImp>> tasks;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pendingTaskMutex);
        // Swapping empties the queue at once, so the serialising below does not block saveTask,
        // and changes queued meanwhile wait for the next run.
        tasks.swap(m_pendingTasks);
    }
    const std::string tasksTag = getTaskTag();
    const std::string ordersTag = getTaskOrdersTag();
    std::string day;
    {
        std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
        day = m_strMaxTradingDay;
    }
    for (const auto& entry : tasks) {
        const auto detail = entry.second ? entry.second->getTaskDetail() : boost::shared_ptr<CTaskDetail>();
        if (!detail) continue;
        IData::Lock lock(*detail);
        const auto& tag = detail->m_pOrderTag;
        // A task without a tag or without a day counts as older than any known day. Skipped
        // entries have already left the queue and are not retried.
        if ((tag ? tag->m_strTradingDay : std::string()) < day) continue;
        bson::BSONObj document;
        // A finished task that is not algorithmic goes out whole, orders included, and load
        // therefore attaches no order records to it; every other task relies on those records.
        // This condition and the one in load must stay in step.
        if (detail->m_eStatus >= TASK_STATUS_COMPLETED && !isAlgorithmic(tag)) {
            document = detail->toBson();
        } else {
            // Orders go as records of their own; the copy shares the detail's nested records.
            CTaskDetail withoutOrders(*detail);
            withoutOrders.m_vOrders.clear();
            withoutOrders.m_mapParamInfo.clear();
            document = withoutOrders.toBson();
        }
        store().asyncWriteData(TASK_STORE, taskRecordKey(tasksTag, detail->m_nTaskId), document, false);
    }

    decltype(m_pendingOrders) orders;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pendingOrderMutex);
        orders.swap(m_pendingOrders);
    }
    for (const auto& taskEntry : orders) {
        for (const auto& orderEntry : taskEntry.second) {
            const auto& task = orderEntry.second.first;
            const auto& order = orderEntry.second.second;
            const auto detail = task ? task->getTaskDetail() : boost::shared_ptr<CTaskDetail>();
            if (!detail || !order) continue;
            int taskId = INT_MAX;
            {
                IData::Lock lock(*detail);
                taskId = detail->m_nTaskId;
            }
            // The strand changes orders while this runs: key and document come from one state.
            IData::Lock lock(*order);
            const auto& tag = order->m_zuTag;
            if (tag && tag->m_strTradingDay < day) continue;
            const std::string accountKey = order->m_accountInfo ? order->m_accountInfo->getKey() : std::string();
            store().asyncWriteData(TASK_STORE, orderRecordKey(ordersTag, accountKey, taskId, tag), order->toBson(), false);
        }
    }
}

void TaskCenter::armSaveTimer() {
    // The posted handler owns a reference, so the centre outlives it; shared_from_this in turn
    // requires a centre held by a shared_ptr. The post is needed because the host calls load from
    // its own threads while the timer belongs to the strand.
    const auto centre = shared_from_this();
    boost::asio::post(*m_strand, [centre] { centre->waitForNextSave(); });
}

void TaskCenter::waitForNextSave() {
    const auto centre = shared_from_this();
    // A second load while a wait is pending ends that wait with an error, and onTimer then stops
    // the old chain, so one chain remains.
    m_saveTimer.expires_from_now(std::chrono::milliseconds(SAVE_INTERVAL_MS));
    m_saveTimer.async_wait(boost::asio::bind_executor(
        *m_strand, [centre](const boost::system::error_code& error) { centre->onTimer(error); }));
}

void TaskCenter::onTimer(const boost::system::error_code& error) {
    if (error) return;  // a wait ended by a newer one: that chain ends
    // The next wait starts after the run: a run of 1 second puts the starts 4 seconds apart.
    // saveAll occupies the strand meanwhile.
    saveAll();
    waitForNextSave();
}

void TaskCenter::genTaskIdMap(const std::map<std::string, bson::BSONObj>& records,
                              std::map<int, std::map<std::string, const bson::BSONObj*>>& byTask, int&, int& count) {
    for (const auto& record : records) {
        int taskId = 0;
        if (!taskIdOfOrderKey(record.first, taskId)) continue;
        if (record.second.isEmpty()) continue;
        ++count;
        // The pointers refer into records, so the map passed in must outlive byTask and keep its
        // entries.
        byTask[taskId][record.first] = &record.second;
        KD_LOG_DEBUG(g_KDStdLogger, "taskId {0} orderInfo key {1}", taskId, record.first);
    }
}

void TaskCenter::load(const std::vector<boost::shared_ptr<IData>>&, const std::string& tradingDay) {
    std::string day;
    {
        std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
        // The day held never moves back. With day 2 held and day 1 given, the data centre is
        // asked: its day 3 would be taken, its day 1 leaves day 2. An equal or later day given is
        // taken without asking.
        if (tradingDay.empty() || tradingDay < m_strMaxTradingDay) {
            const auto dataCenter = TraderCenter::instance()->getDataCenter();
            const std::string hostDay = dataCenter ? dataCenter->getTradingDay() : std::string();
            if (hostDay > m_strMaxTradingDay) m_strMaxTradingDay = hostDay;
        } else {
            m_strMaxTradingDay = tradingDay;
        }
        day = m_strMaxTradingDay;
    }
    // Leaves before the other overload runs clear, so the present registry stays as it is.
    if (day.empty()) {
        KD_LOG_ERROR(g_KDStdLogger, "tasks load error, trading day is empty");
        return;
    }
    std::map<std::string, bson::BSONObj> records;
    store().readAllData(TASK_STORE, recordsUnderPattern(getTaskTag()), records);
    std::vector<boost::shared_ptr<CTaskDetail>> details;
    for (const auto& record : records) {
        // Keys with "orders" in them are order records, which the other overload reads itself.
        if (record.second.isEmpty() || record.first.find("orders") != std::string::npos) continue;
        auto detail = boost::make_shared<CTaskDetail>();
        if (!decode(*detail, record.first, record.second)) continue;
        KD_LOG_DEBUG(g_KDStdLogger, "{0} loaded, status = {1}", CTaskHelper::logTag(detail), int(detail->m_eStatus));
        details.push_back(detail);
    }
    KD_LOG_INFO(g_KDStdLogger, "{0} {1} tasks loaded", day, details.size());
    load(details, std::vector<boost::shared_ptr<IData>>());
}

void TaskCenter::load(const std::vector<boost::shared_ptr<CTaskDetail>>& tasks,
                      const std::vector<boost::shared_ptr<IData>>& datas) {
    CCommonTradeFunc::initErrors();
    // Runs before the loop because it resets the id counter, the queues and the prompt marks,
    // which the loop fills again.
    clear();
    std::string day;
    {
        std::lock_guard<std::recursive_mutex> lock(m_infoMutex);
        day = m_strMaxTradingDay;
    }
    const int loginMode = m_nLoginMode;
    std::map<std::string, bson::BSONObj> records;
    store().readAllData(TASK_STORE, recordsUnderPattern(getTaskOrdersTag()), records);
    std::map<int, std::map<std::string, const bson::BSONObj*>> ordersByTask;
    int unused = 0;
    int orderCount = 0;
    genTaskIdMap(records, ordersByTask, unused, orderCount);
    KD_LOG_INFO(g_KDStdLogger, "{0} {1} orders loaded, {2} errors", day, orderCount, 0);

    for (const auto& detail : tasks) {
        if (!detail || !detail->m_pOrderTag || detail->m_nTaskId == INT_MAX) continue;
        const auto tag = detail->m_pOrderTag;
        // A missing day on either side lets the task through; otherwise only an exact match does,
        // so tasks of a later day are left out too.
        if (!day.empty() && !tag->m_strTradingDay.empty() && tag->m_strTradingDay != day) continue;
        const bool finished = detail->m_eStatus >= TASK_STATUS_COMPLETED;
        if (loginMode == LOGIN_MODE_SKIP_FINISHED && finished && tag->m_nTagKind != TAG_KIND_KEPT_AT_LOGIN) {
            // The skipped task still claims its id. If it was number 30 and the highest, the next
            // task becomes 31 instead of writing over record 30.
            updateMaxTaskId(detail->m_nTaskId);
            continue;
        }
        const auto strand = utils::CSingletonT<net::RPCEngine>::instance()->getStrand("tasks");
        const auto task = boost::make_shared<TaskImp>(strand, detail);
        const auto stored = ordersByTask.find(detail->m_nTaskId);
        // Finished tasks that are not algorithmic already carry their orders in their own
        // document, so attaching the records would list them twice.
        if ((!finished || isAlgorithmic(tag)) && stored != ordersByTask.end()) {
            IData::Lock lock(*detail);
            detail->m_vOrders.reserve(detail->m_vOrders.size() + stored->second.size());
            // Keys of the orders attached so far. A stored order wins over the host's record of
            // the same key, and a key repeated within datas is taken once.
            std::set<std::string> attached;
            for (const auto& record : stored->second) {
                auto order = boost::make_shared<COrderInfo>();
                if (!decode(*order, record.first, *record.second) || !order->m_zuTag) continue;
                detail->m_vOrders.push_back(order);
                attached.insert(order->getKey());
            }
            // The host's own records of orders that never reached the store.
            for (const auto& data : datas) {
                const auto order = boost::dynamic_pointer_cast<COrderInfo>(data);
                if (!order) continue;
                IData::Lock orderLock(*order);
                if (!order->m_zuTag || attached.count(order->getKey())) continue;
                if (order->m_zuTag->m_nTaskId != detail->m_nTaskId || order->m_zuTag->m_nGroupId != detail->m_nGroupId)
                    continue;
                detail->m_vOrders.push_back(order);
                attached.insert(order->getKey());
                // Queues the order so that the next save brings it into the store; clear has
                // already run, so the entry stays.
                saveTaskOrder(task, order);
            }
        }
        // A task that had already stopped by an exception is marked as prompted, so the restart
        // does not report it as new.
        if (detail->m_eStatus == TASK_STATUS_EXCEPTION_STOPPED) insertPromptErrorTask(detail->getHashKey(0));
        // Built once the orders are attached, because createTaskLogic passes the detail to
        // setParam. The links and task->load() come before saveTask, which makes the task visible
        // to lookups.
        const auto logic = createTaskLogic(strand, detail);
        task->setTaskLogic(logic);
        logic->setTaskImp(task);
        task->load();
        if (!getAccountInfo(task))
            KD_LOG_WARN(g_KDStdLogger, "{0} restored without an account: found by its ids only, never subscribed",
                        CTaskHelper::logTag(detail));
        saveTask(task);
        updateMaxTaskId(detail->m_nTaskId);
    }
    // Reached with an empty task list as well, so tasks created later are saved.
    armSaveTimer();
}

}  // namespace kdservice
