// The task centre queues every changed task and order on the shared task strand (saveTask,
// saveTaskOrder) and writes the queue every 3 seconds (saveAll, then the store's commit).
#include "taskcenter/TaskCenter.h"
#include "taskimp/TaskImp.h"

#include "HostServices.h"
#include "TempFolder.h"

#include "persist/PersistService.h"
#include "tbfunc/TraderCenter.h"
#include "utils/Log.h"

#include <benchmark/benchmark.h>

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/make_shared.hpp>

#include <memory>
#include <vector>

namespace {

using namespace kdservice;

const std::string DAY = "20250102";
constexpr int TASKS = 10000;
constexpr int ORDERS_PER_TASK = 2;

boost::shared_ptr<CAccountInfo> account() {
    auto info = boost::make_shared<CAccountInfo>();
    info->m_nBrokerType = 2;
    info->m_strBrokerID = "bench_broker";
    info->m_strAccountId = "bench_account";
    return info;
}

boost::shared_ptr<CZuOrderTag> tagOf(int taskId, int requestId) {
    auto tag = boost::make_shared<CZuOrderTag>();
    tag->m_nGroupId = 3;
    tag->m_nTaskId = taskId;
    tag->m_strTradingDay = DAY;
    tag->m_strSessionTag = "S";
    tag->m_nRequestId = requestId;
    return tag;
}

// A centre over a fresh database with TASKS running tasks of ORDERS_PER_TASK orders each.
struct Desk {
    Desk() : store(persist::PersistSettings{folder.path("persist.db"), 2000, 1000}) {
        g_KDStdLogger->setLevel(log4cxx::Level::getWarn());
        const auto locator = TraderCenter::instance();
        locator->setDataCenter(boost::make_shared<host::HostDataCenter>());
        locator->setPrimitive(boost::make_shared<host::HostPrimitive>(nullptr, std::make_shared<host::BrokerCounter>()));
        centre = boost::make_shared<TaskCenter>(strand, &store);
        centre->setMaxTradingDay(DAY);
        for (int id = 1; id <= TASKS; ++id) {
            auto detail = boost::make_shared<CTaskDetail>();
            detail->m_nTaskId = id;
            detail->m_nGroupId = 3;
            detail->m_eStatus = TASK_STATUS_RUNNING;
            detail->m_pOrderTag = tagOf(id, INT_MAX);
            auto param = boost::make_shared<CCodeOrderParam>();
            param->m_strMarket = "SH";
            param->m_strCode = "600000";
            param->m_nVolume = 10000;
            param->m_accountInfo = account();
            detail->m_params.push_back(param);
            tasks.push_back(boost::make_shared<TaskImp>(strand, detail));
            for (int request = 1; request <= ORDERS_PER_TASK; ++request) {
                auto order = boost::make_shared<COrderInfo>();
                order->m_accountInfo = account();
                order->m_strMarket = "SH";
                order->m_strCode = "600000";
                order->m_nVolume = 5000;
                order->m_zuTag = tagOf(id, request);
                detail->m_vOrders.push_back(order);
                orders.push_back(order);
            }
        }
    }
    ~Desk() {
        centre->clear();
        const auto locator = TraderCenter::instance();
        locator->setPrimitive(nullptr);
        locator->setDataCenter(nullptr);
    }
    void queueAll() {
        for (size_t i = 0; i < tasks.size(); ++i) {
            centre->saveTask(tasks[i]);
            for (int k = 0; k < ORDERS_PER_TASK; ++k) centre->saveTaskOrder(tasks[i], orders[i * ORDERS_PER_TASK + k]);
        }
    }

    TempFolder folder;
    persist::CPersistService store;
    boost::asio::io_service loop;  // never run: the benchmark arms no timer
    boost::shared_ptr<boost::asio::io_service::strand> strand = boost::make_shared<boost::asio::io_service::strand>(loop);
    boost::shared_ptr<TaskCenter> centre;
    std::vector<boost::shared_ptr<TaskImp>> tasks;
    std::vector<boost::shared_ptr<COrderInfo>> orders;
};

// One save cycle: everything queued is written and committed to the file.
void BM_SaveCycle(benchmark::State& state) {
    Desk desk;
    for (auto _ : state) {
        state.PauseTiming();
        desk.queueAll();
        state.ResumeTiming();
        desk.centre->saveAll();
        if (!desk.store.flush()) state.SkipWithError("commit failed");
    }
    state.counters["records"] = TASKS * (1 + ORDERS_PER_TASK);
}
BENCHMARK(BM_SaveCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

// Queueing a task that is already registered, as each change of it does.
void BM_SaveTask(benchmark::State& state) {
    Desk desk;
    desk.queueAll();
    size_t next = 0;
    for (auto _ : state) {
        desk.centre->saveTask(desk.tasks[next]);
        next = (next + 1) % desk.tasks.size();
    }
}
BENCHMARK(BM_SaveTask);

// Queueing an order of a task.
void BM_SaveTaskOrder(benchmark::State& state) {
    Desk desk;
    desk.queueAll();
    size_t next = 0;
    for (auto _ : state) {
        desk.centre->saveTaskOrder(desk.tasks[next / ORDERS_PER_TASK], desk.orders[next]);
        next = (next + 1) % desk.orders.size();
    }
}
BENCHMARK(BM_SaveTaskOrder);

}  // namespace
