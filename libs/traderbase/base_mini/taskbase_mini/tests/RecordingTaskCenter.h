/*
 * Stands in for the task centre by keeping what it is asked to save and by passing pushes on to
 * tasks. A routed task is entered under a key made from its group and task id; a push of the
 * account is matched by the ids in its tag and posted to the strand of that task, while an
 * exchange status goes to all entries. One mutex guards the lists, the switch and the routes,
 * since saves and pushes may come from different threads. Call route before the task is run, or
 * its early pushes find no entry.
 */
#pragma once
// The task centre of the task library's tests: records the tasks and orders it is asked to save
// and holds the exchange-check switch; routes the host's pushes to the tasks it is given, as the
// task centre does; everything else answers empty.
#include "taskimp/TaskImp.h"

#include "corerecs/ExchangeStatus.h"
#include "corerecs/TradePushes.h"
#include "tbfunc/IDataCenter.h"
#include "tbfunc/ITaskCenter.h"

#include <boost/weak_ptr.hpp>

#include <functional>
#include <map>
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
    // Keeps the pointer, not a copy, so later changes to the task show in the record as well.
    void saveTask(const boost::shared_ptr<TaskImp>& task) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_savedTasks.push_back(task);
    }
    // Each save adds an entry, so an order saved three times appears three times, all pointing to
    // the same record. A test that needs the state of one moment must copy the order itself.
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
    // Answers true for a repeated id too, because insertPromptErrorTask remembers nothing.
    bool shouldPromptErrorTask(uint64_t) override { return true; }
    void insertPromptErrorTask(uint64_t) override {}

    // From now on the data centre's pushes of the account (order states, deals, order and cancel
    // errors) reach the task with the push tag's group and task id, and exchange statuses in
    // trading (status 50) reach every routed running task; each on the task's strand. The
    // subscriptions end with route(nullptr) or the centre.
    void route(IDataCenter& dataCenter, const std::string& accountKey, const boost::shared_ptr<TaskImp>& task,
               const boost::shared_ptr<BaseTask::Strand>& strand) {
        const auto detail = task->getTaskDetail();
        // The mutex stays locked while the subscriptions are made, so subscribing must not run a
        // handler on this thread: find and onExchange take the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Routing the same ids again replaces the entry, which is how a restored task can take the
        // place of the earlier one.
        m_routed[taskKey(detail->m_nGroupId, detail->m_nTaskId)] = Route{task, strand};
        const auto subscribeAccount = [&](int dataType, std::function<void(RoutedTask, boost::shared_ptr<IData>)> to) {
            m_routes.push_back(dataCenter.subscribeAccountData(
                accountKey, dataType, [this, to](boost::shared_ptr<IData> push) { deliver(push, to); }));
        };
        subscribeAccount(16202, [](RoutedTask t, boost::shared_ptr<IData> p) {
            t->onOrder(boost::dynamic_pointer_cast<COrderDetailV2>(p));
        });
        subscribeAccount(16203, [](RoutedTask t, boost::shared_ptr<IData> p) {
            t->onDeal(boost::dynamic_pointer_cast<CDealDetailV2>(p));
        });
        subscribeAccount(556, [](RoutedTask t, boost::shared_ptr<IData> p) { t->onOrderError(p); });
        subscribeAccount(557, [](RoutedTask t, boost::shared_ptr<IData> p) { t->onCancelError(p); });
        // One subscription serves all tasks, since onExchange goes through the whole map; a second
        // one would hand each status to every task twice.
        if (!m_exchangeRoute)
            m_exchangeRoute = dataCenter.subscribeData(570, [this](boost::shared_ptr<IData> push) { onExchange(push); });
    }
    // Ends every route.
    void unroute() {
        // The handles are swapped into locals and released after the lock has gone, so no
        // subscription ends while the mutex is held that a running handler may be waiting for.
        // Pushes already posted to a strand still reach a task that is alive.
        std::vector<IDataCenter::SubscriptionHandle> routes;
        IDataCenter::SubscriptionHandle exchange;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            routes.swap(m_routes);
            exchange.swap(m_exchangeRoute);
            m_routed.clear();
        }
    }

    std::vector<boost::shared_ptr<TaskImp>> savedTasks() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_savedTasks;
    }
    std::vector<std::pair<boost::shared_ptr<TaskImp>, boost::shared_ptr<COrderInfo>>> savedOrders() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_savedOrders;
    }

private:
    using RoutedTask = boost::shared_ptr<TaskImp>;
    struct Route {
        // Weak, so that a route does not keep its task alive; the entry of a task that has gone
        // stays until unroute, and its pushes are dropped.
        boost::weak_ptr<TaskImp> task;
        boost::shared_ptr<BaseTask::Strand> strand;
    };
    // Group 2 and task 5 give 2005. Keys are distinct only while task ids stay within 0 to 999:
    // group 1 with task 1005 would give 2005 too.
    static int64_t taskKey(int64_t groupId, int64_t taskId) { return groupId * 1000 + taskId; }

    // The route of the push's tag ids, or an empty one.
    Route find(const boost::shared_ptr<IData>& push) {
        // Stays -1 for a push without a tag or of another type; no key built from non-negative ids
        // equals it, so such a push finds no route.
        int64_t key = -1;
        if (const auto order = boost::dynamic_pointer_cast<COrderDetailV2>(push)) {
            if (order->m_taskTag) key = taskKey(order->m_taskTag->m_nGroupId, order->m_taskTag->m_nTaskId);
        } else if (const auto deal = boost::dynamic_pointer_cast<CDealDetailV2>(push)) {
            if (deal->m_taskTag) key = taskKey(deal->m_taskTag->m_nGroupId, deal->m_taskTag->m_nTaskId);
        } else if (const auto error = boost::dynamic_pointer_cast<COrderError>(push)) {
            if (error->m_zuTag) key = taskKey(error->m_zuTag->m_nGroupId, error->m_zuTag->m_nTaskId);
        } else if (const auto cancel = boost::dynamic_pointer_cast<CCancelError>(push)) {
            if (cancel->m_zuTag) key = taskKey(cancel->m_zuTag->m_nGroupId, cancel->m_zuTag->m_nTaskId);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_routed.find(key);
        // Returns a copy, so the caller posts to the strand without holding the mutex.
        return found == m_routed.end() ? Route() : found->second;
    }
    void deliver(const boost::shared_ptr<IData>& push, const std::function<void(RoutedTask, boost::shared_ptr<IData>)>& to) {
        const Route route = find(push);
        // An empty route has no strand: the push belongs to no routed task and is dropped.
        if (!route.strand) return;
        const auto weak = route.task;
        // The posted function owns the push but holds the task only weakly, so a queued push
        // neither loses its record nor prolongs the life of the task.
        route.strand->post([weak, to, push] {
            if (const auto task = weak.lock()) to(task, push);
        });
    }
    void onExchange(const boost::shared_ptr<IData>& push) {
        const auto status = boost::dynamic_pointer_cast<CExchangeStatus>(push);
        if (!status || status->m_nInstrumentStatus != 50) return;
        std::vector<Route> routes;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& entry : m_routed) routes.push_back(entry.second);
        }
        for (const auto& route : routes) {
            const auto weak = route.task;
            route.strand->post([weak, push] {
                const auto task = weak.lock();
                // The status is read on the strand when the function runs, not when it is posted,
                // so a task paused in between gets nothing.
                if (task && task->status() == TASK_STATUS_RUNNING) task->onExchangeStatus(push);
            });
        }
    }

    mutable std::mutex m_mutex;
    std::map<int64_t, Route> m_routed;
    // Declared after the mutex and the map that the handlers use, so on destruction the handles
    // are released before either of them.
    std::vector<IDataCenter::SubscriptionHandle> m_routes;
    IDataCenter::SubscriptionHandle m_exchangeRoute;
    bool m_bCheckExchange = false;
    std::vector<boost::shared_ptr<TaskImp>> m_savedTasks;
    // The shared pointers keep recorded tasks and orders alive until the centre is destroyed, even
    // after a test has dropped its own.
    std::vector<std::pair<boost::shared_ptr<TaskImp>, boost::shared_ptr<COrderInfo>>> m_savedOrders;
};

}  // namespace kdservice
