#pragma once
// The task centre of the task library's tests: records the tasks and orders it is asked to save
// and holds the exchange-check switch; everything else answers empty.
#include "tbfunc/ITaskCenter.h"

#include <mutex>
#include <utility>
#include <vector>

namespace kdservice {

class RecordingTaskCenter final : public ITaskCenter {
public:
    void load(const std::vector<boost::shared_ptr<CTaskDetail>>&, const std::vector<boost::shared_ptr<IData>>&) override {}
    void load(const std::vector<boost::shared_ptr<IData>>&, const std::string&) override {}
    void clear() override {}
    std::vector<boost::shared_ptr<TaskImp>> getTasks() const override { return {}; }
    boost::shared_ptr<TaskImp> getTaskById(int64_t, int64_t) const override { return {}; }
    void getTasksByGroupId(int64_t, std::vector<boost::shared_ptr<TaskImp>>&) override {}
    std::vector<boost::shared_ptr<CTaskDetail>> getTaskByAccount(const std::string&) override { return {}; }
    boost::shared_ptr<TaskImp> createTask(const std::string&, const boost::shared_ptr<CZuOrderTag>&,
                                          CCodeOrderParamList&, ESCRIPT_RUN_TYPE, bool) override {
        return {};
    }
    void saveTask(const boost::shared_ptr<TaskImp>& task) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_savedTasks.push_back(task);
    }
    void saveTaskOrder(const boost::shared_ptr<TaskImp>& task, const boost::shared_ptr<COrderInfo>& order) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_savedOrders.emplace_back(task, order);
    }
    void setCheckExchange(bool check) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCheckExchange = check;
    }
    bool isCheckExchange() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bCheckExchange;
    }
    std::string getTaskTag() override { return {}; }
    std::string getTaskOrdersTag() override { return {}; }
    void onAccountInited(const boost::shared_ptr<CAccountInfo>&) override {}
    bool updateOrderInfo(const boost::shared_ptr<COrderInfo>&) override { return false; }
    std::string getAlgoTaskTag() override { return {}; }
    int getAlgoTaskId() override { return 0; }
    void updateMaxTaskId(int) override {}
    void setLoginMode(int, const std::string&) override {}
    std::list<boost::shared_ptr<TaskImp>> getAccountTasks(const boost::shared_ptr<CAccountInfo>&) override { return {}; }
    void setMaxTradingDay(const std::string&) override {}
    void saveAll() override {}
    bool shouldPromptErrorTask(uint64_t) override { return true; }
    void insertPromptErrorTask(uint64_t) override {}

    std::vector<boost::shared_ptr<TaskImp>> savedTasks() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_savedTasks;
    }
    std::vector<std::pair<boost::shared_ptr<TaskImp>, boost::shared_ptr<COrderInfo>>> savedOrders() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_savedOrders;
    }

private:
    mutable std::mutex m_mutex;
    bool m_bCheckExchange = false;
    std::vector<boost::shared_ptr<TaskImp>> m_savedTasks;
    std::vector<std::pair<boost::shared_ptr<TaskImp>, boost::shared_ptr<COrderInfo>>> m_savedOrders;
};

}  // namespace kdservice
