#pragma once
// The task centre: creates the host's trading tasks with their logic, keeps them registered and
// indexed (by group and task id, by group, by account), hands them the host's order, deal, error
// and exchange-status pushes, and queues changed tasks and orders for saving.
//
// Owned by a boost::shared_ptr (push callbacks hold a shared reference). The host calls it from its
// threads; push handlers run on the strand "tasks" of the process-wide RPC engine, on which every
// task of the centre runs. Each collection has its own lock and no two are held at once, except
// that an exchange-status push reaches the running tasks while the task index is held shared.
#include "tbfunc/IDataCenter.h"
#include "tbfunc/ITaskCenter.h"

#include "basetask/BaseTaskLogic.h"

#include "bson/BSONObj.h"
#include "utils/ClockTimer.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace persist {
class CPersistService;
}

namespace kdservice {

class TaskCenter : public ITaskCenter, public boost::enable_shared_from_this<TaskCenter> {
public:
    using Strand = BaseTaskLogic::Strand;

    // Takes the strand "tasks" of utils::CSingletonT<net::RPCEngine> and saves to the
    // process-wide persistence service.
    TaskCenter();
    // Runs its handlers and its save timer on the strand and saves to the store given.
    TaskCenter(boost::shared_ptr<Strand> strand, persist::CPersistService* store);
    ~TaskCenter();

    // Rebuilds and registers the tasks of the current trading day with their stored orders (and
    // the orders among datas that the store lacks), then saves every 3 seconds.
    void load(const std::vector<boost::shared_ptr<CTaskDetail>>& tasks,
              const std::vector<boost::shared_ptr<IData>>& datas) override;
    // Settles the trading day, reads the day's task records and rebuilds them as above.
    void load(const std::vector<boost::shared_ptr<IData>>& datas, const std::string& tradingDay) override;
    // Pauses every task through its operation queue ("重新加载暂停任务") and empties the registry;
    // the id counter restarts at 0, the trading day stays.
    void clear() override;
    std::vector<boost::shared_ptr<TaskImp>> getTasks() const override;
    boost::shared_ptr<TaskImp> getTaskById(int64_t groupId, int64_t taskId) const override;
    // Appends the group's tasks in registration order.
    void getTasksByGroupId(int64_t groupId, std::vector<boost::shared_ptr<TaskImp>>& tasks) override;
    std::vector<boost::shared_ptr<CTaskDetail>> getTaskByAccount(const std::string& accountKey) override;
    // A task of the parameters under a copy of the tag, with its logic (an algorithmic driver for
    // order type 1), registered and subscribed; useTagId keeps the tag's task id, else the next id
    // is drawn. Empty, with an ERROR line, without a tag or without an account in the first
    // parameter.
    boost::shared_ptr<TaskImp> createTask(const std::string&, const boost::shared_ptr<CZuOrderTag>& tag,
                                          CCodeOrderParamList& params, ESCRIPT_RUN_TYPE runType,
                                          bool useTagId) override;
    // Registers the task on its first call; every call queues it for the next save.
    void saveTask(const boost::shared_ptr<TaskImp>& task) override;
    void saveTaskOrder(const boost::shared_ptr<TaskImp>& task, const boost::shared_ptr<COrderInfo>& order) override;
    void setCheckExchange(bool check) override { m_bCheckExchange = check; }
    bool isCheckExchange() const override { return m_bCheckExchange; }
    std::string getTaskTag() override;
    std::string getTaskOrdersTag() override;
    // Re-subscribes the account for its unfinished tasks, which catch up with the account's
    // orders; finished tasks complete. Both happen on the strand: the call returns before.
    void onAccountInited(const boost::shared_ptr<CAccountInfo>& account) override;
    // Copies the order into the task's stored order of the same key and queues that one; false
    // when no task holds such an order.
    bool updateOrderInfo(const boost::shared_ptr<COrderInfo>& order) override;
    std::string getAlgoTaskTag() override;
    int getAlgoTaskId() override;
    void updateMaxTaskId(int taskId) override;
    void setLoginMode(int mode, const std::string& text) override;
    std::list<boost::shared_ptr<TaskImp>> getAccountTasks(const boost::shared_ptr<CAccountInfo>& account) override;
    // Keeps the later of the day held and the one given.
    void setMaxTradingDay(const std::string& tradingDay) override;
    // Writes every queued task and order of the current trading day; one run at a time.
    void saveAll() override;
    bool shouldPromptErrorTask(uint64_t taskHash) override;
    void insertPromptErrorTask(uint64_t taskHash) override;

    // Push handlers (on the strand): each finds the task of the push's tag and hands it over.
    void onOrder(const boost::shared_ptr<IData>& push);
    void onDeal(const boost::shared_ptr<IData>& push);
    void onOrderError(const boost::shared_ptr<IData>& push);
    void onCancelError(const boost::shared_ptr<IData>& push);
    // A status 50 reaches every running task, in ascending group, then task id.
    void onExchangeStatus(const boost::shared_ptr<IData>& push);
    // The host's status command for a task; its refusal is logged.
    void updateTask(int groupId, int taskId, const ETaskStatus& status, const std::string& first,
                    const std::string& second);

    // The centre keeps no Lua state.
    lua_State* initLua() { return nullptr; }

protected:
    using TaskKey = std::pair<int64_t, int64_t>;  // (group id, task id)
    using Subscriptions = std::map<std::string, IDataCenter::SubscriptionHandle>;

    // Groups the order records (keys of at least eight parts, documents not empty) by task id;
    // the first int is not used, count rises by the records grouped.
    void genTaskIdMap(const std::map<std::string, bson::BSONObj>& records,
                      std::map<int, std::map<std::string, const bson::BSONObj*>>& byTask, int&, int& count);
    // The save timer: saves, then waits 3 seconds again; a cancelled wait ends the chain.
    void onTimer(const boost::system::error_code& error);
    // Posts waitForNextSave to the strand.
    void armSaveTimer();
    // On the strand: sets the save timer 3 seconds ahead, which ends a pending wait, and waits.
    void waitForNextSave();
    persist::CPersistService& store();

    boost::shared_ptr<BaseTaskLogic> createTaskLogic(const boost::shared_ptr<Strand>& strand,
                                                     const boost::shared_ptr<CTaskDetail>& detail);
    // The account of the task's first parameter; empty without one.
    boost::shared_ptr<CAccountInfo> getAccountInfo(const boost::shared_ptr<TaskImp>& task);
    // Makes the subscriptions the task's account still lacks.
    void subscribe(const boost::shared_ptr<TaskImp>& task);
    // The task of the ids, or an empty pointer.
    boost::shared_ptr<TaskImp> findTask(int64_t groupId, int64_t taskId) const;
    // The task a push's tag (a CTaskTag or a CZuOrderTag) names; empty without tag or task.
    template <class Tag>
    boost::shared_ptr<TaskImp> taskOfTag(const boost::shared_ptr<Tag>& tag) const {
        return tag ? findTask(tag->m_nGroupId, tag->m_nTaskId) : boost::shared_ptr<TaskImp>();
    }

    boost::shared_ptr<Strand> m_strand;
    persist::CPersistService* m_pStore = nullptr;  // the process-wide service when not given
    utils::ClockTimer m_saveTimer;                 // used on m_strand only
    std::mutex m_saveAllMutex;                     // one saveAll at a time

    mutable boost::shared_mutex m_taskSetMutex;
    std::set<boost::shared_ptr<TaskImp>, boost::owner_less<boost::shared_ptr<TaskImp>>> m_taskSet;
    // Tasks that clear() dropped: they pause afterwards and save themselves, which must not
    // register them again (a restore replaces them). Expired entries go at the next clear.
    std::set<boost::weak_ptr<TaskImp>, boost::owner_less<boost::weak_ptr<TaskImp>>> m_droppedTasks;

    mutable std::recursive_mutex m_infoMutex;
    int m_nMaxTaskId = 0;
    std::string m_strMaxTradingDay;
    std::string m_strAlgoTaskTagPrefix;  // built at the first getAlgoTaskTag

    std::recursive_mutex m_pendingTaskMutex;
    std::map<std::string, boost::shared_ptr<TaskImp>> m_pendingTasks;
    std::recursive_mutex m_pendingOrderMutex;
    std::map<std::string, std::map<std::string, std::pair<boost::shared_ptr<TaskImp>, boost::shared_ptr<COrderInfo>>>>
        m_pendingOrders;

    std::recursive_mutex m_subscribeMutex;
    Subscriptions m_orderSubscriptions;
    Subscriptions m_orderErrorSubscriptions;
    Subscriptions m_cancelErrorSubscriptions;
    Subscriptions m_dealSubscriptions;
    Subscriptions m_exchangeStatusSubscriptions;

    mutable boost::shared_mutex m_indexMutex;
    std::map<TaskKey, boost::shared_ptr<TaskImp>> m_taskIndex;
    std::map<int64_t, std::list<boost::shared_ptr<TaskImp>>> m_groupIndex;

    mutable boost::shared_mutex m_accountMutex;
    std::map<std::string, std::list<boost::shared_ptr<TaskImp>>> m_accountIndex;

    std::recursive_mutex m_promptMutex;
    std::set<uint64_t> m_promptedErrorTasks;

    bool m_bCheckExchange = false;
    int m_nLoginMode = 0;
    std::string m_strLoginMode;
};

}  // namespace kdservice
