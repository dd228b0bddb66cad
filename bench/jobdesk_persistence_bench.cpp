// The task centre queues every changed task and order on the shared task strand (saveTask,
// saveTaskOrder) and writes the queue every 3 seconds (saveAll, then the store's commit).
#include "SavingDesk.h"
#include "TempFolder.h"

#include "utils/Log.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace kdservice;

constexpr int TASKS = 10000;
constexpr int ORDERS_PER_TASK = 2;

// A centre over a fresh database with TASKS running tasks of ORDERS_PER_TASK orders each.
struct SaveBench {
    SaveBench() {
        g_KDStdLogger->setLevel(log4cxx::Level::getWarn());
        tasks = desk.runningTasks(TASKS, ORDERS_PER_TASK);
    }
    void queueAll() {
        for (const auto& saved : tasks) {
            desk.centre->saveTask(saved.task);
            for (const auto& order : saved.orders) desk.centre->saveTaskOrder(saved.task, order);
        }
    }

    TempFolder folder;
    saving::SavingDesk desk{folder.path("persist.db")};
    std::vector<saving::SavedTask> tasks;
};

// One save cycle: everything queued is written and committed to the file.
void BM_SaveCycle(benchmark::State& state) {
    SaveBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.queueAll();
        state.ResumeTiming();
        bench.desk.centre->saveAll();
        if (!bench.desk.store.flush()) state.SkipWithError("commit failed");
    }
    state.counters["records"] = TASKS * (1 + ORDERS_PER_TASK);
}
BENCHMARK(BM_SaveCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

// Queueing a task that is already registered, as each change of it does.
void BM_SaveTask(benchmark::State& state) {
    SaveBench bench;
    bench.queueAll();
    size_t next = 0;
    for (auto _ : state) {
        bench.desk.centre->saveTask(bench.tasks[next].task);
        next = (next + 1) % bench.tasks.size();
    }
}
BENCHMARK(BM_SaveTask);

// Queueing an order of a task.
void BM_SaveTaskOrder(benchmark::State& state) {
    SaveBench bench;
    bench.queueAll();
    size_t next = 0;
    for (auto _ : state) {
        const auto& saved = bench.tasks[next / ORDERS_PER_TASK];
        bench.desk.centre->saveTaskOrder(saved.task, saved.orders[next % ORDERS_PER_TASK]);
        next = (next + 1) % (bench.tasks.size() * ORDERS_PER_TASK);
    }
}
BENCHMARK(BM_SaveTaskOrder);

}  // namespace
