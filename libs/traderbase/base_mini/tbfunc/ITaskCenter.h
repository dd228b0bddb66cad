#pragma once
#include "corerecs/AccountInfo.h"
#include "corerecs/OrderTags.h"
#include "orderrecs/OrderInfo.h"
#include "orderrecs/TaskCodes.h"
#include "orderrecs/TaskDetail.h"

#include "recbag/IData.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace kdservice {

class TaskImp;

// The task centre: creation, lookup, saving and restoring of tasks. Implemented by the task
// centre library (TaskCenter); destroyed through its own type only. Tasks call saveTask after
// every change, saveTaskOrder after placing an order and isCheckExchange before ordering; the
// other operations serve the host.
class ITaskCenter {
public:
    // Rebuilds tasks from stored task details and their order records.
    virtual void load(const std::vector<boost::shared_ptr<CTaskDetail>>& tasks,
                      const std::vector<boost::shared_ptr<IData>>& datas) = 0;
    // Restores from the stored records of a trading day.
    virtual void load(const std::vector<boost::shared_ptr<IData>>& datas, const std::string& tradingDay) = 0;
    virtual void clear() = 0;
    virtual std::vector<boost::shared_ptr<TaskImp>> getTasks() const = 0;
    // Empty when there is no such task.
    virtual boost::shared_ptr<TaskImp> getTaskById(int64_t groupId, int64_t taskId) const = 0;
    virtual void getTasksByGroupId(int64_t groupId, std::vector<boost::shared_ptr<TaskImp>>& tasks) = 0;
    virtual std::vector<boost::shared_ptr<CTaskDetail>> getTaskByAccount(const std::string& accountKey) = 0;
    // keepTagTaskId true keeps the task id of the tag, false draws the next id.
    virtual boost::shared_ptr<TaskImp> createTask(const std::string&, const boost::shared_ptr<CZuOrderTag>& tag,
                                                  CCodeOrderParamList& params, ESCRIPT_RUN_TYPE runType,
                                                  bool keepTagTaskId) = 0;
    // Records a changed task, or an order of a task, for the next save.
    virtual void saveTask(const boost::shared_ptr<TaskImp>& task) = 0;
    virtual void saveTaskOrder(const boost::shared_ptr<TaskImp>& task, const boost::shared_ptr<COrderInfo>& order) = 0;
    // The exchange-status check of the order path.
    virtual void setCheckExchange(bool check) = 0;
    virtual bool isCheckExchange() const = 0;
    // Storage key prefixes of tasks and of task orders.
    virtual std::string getTaskTag() = 0;
    virtual std::string getTaskOrdersTag() = 0;
    virtual void onAccountInited(const boost::shared_ptr<CAccountInfo>& account) = 0;
    // Updates the task order matching the record; false when none matches.
    virtual bool updateOrderInfo(const boost::shared_ptr<COrderInfo>& order) = 0;
    virtual std::string getAlgoTaskTag() = 0;
    // The next task id, and raising the task id counter.
    virtual int getAlgoTaskId() = 0;
    virtual void updateMaxTaskId(int taskId) = 0;
    virtual void setLoginMode(int mode, const std::string&) = 0;
    virtual std::list<boost::shared_ptr<TaskImp>> getAccountTasks(const boost::shared_ptr<CAccountInfo>& account) = 0;
    // The latest trading day, part of the storage keys.
    virtual void setMaxTradingDay(const std::string& tradingDay) = 0;
    // Writes all recorded changes.
    virtual void saveAll() = 0;
    // True unless the task was marked by insertPromptErrorTask.
    virtual bool shouldPromptErrorTask(uint64_t taskHash) = 0;
    virtual void insertPromptErrorTask(uint64_t taskHash) = 0;

protected:
    ~ITaskCenter() = default;
};

}  // namespace kdservice
