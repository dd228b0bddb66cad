// What one order_target_percent call costs a script when its account holds 2,000 positions: the
// helper values the position of the code, the whole account and the cash through the paper trade
// commander (each a fresh copy of the account book) and queues one amount order for the bar.
#include "PaperTradeCommander.h"
#include "enginetest.h"
#include "engineloops.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "strategontestaccess.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace {

constexpr int kPositions = 2000;
constexpr int kCallsPerRun = 20;

const char* const kScript = R"(
def bench(C, n):
    for _ in range(n):
        order_target_percent('600000.SH', 0.01, C)
)";

// Alive until the process ends: destroying a strategy after the engine's loggers are gone fails.
std::shared_ptr<se::Strategon>* g_owner = nullptr;
se::Strategon* g_strategy = nullptr;

void setUp() {
    static const bool ready = [] {
        boost::filesystem::current_path(KD_BENCH_RUNTIME_BIN);
        if (startEngineOnce() != 0) throw std::runtime_error("the engine did not start");
        auto counter = std::make_shared<host::BrokerCounter>();
        host::CounterAccount account;
        account.id = "bench";
        account.funds = 1e9;
        for (int i = 0; i < kPositions; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "%06d", 600000 + i);
            account.positions[code] = 1000;
            counter->addInstrument({"SH", code});
        }
        auto commander = std::make_shared<se::PaperTradeCommander>(counter);
        commander->openAccount(account, "stock");
        commander->setLastPriceSource([](const std::string&, const std::string&) { return 10.0; });
        se::FormulaEnv::s_tradeCommander = commander;

        se::RPCFormulaParam param = testRunParam("bench");
        param.m_bTradeFuncEnabled = true;
        g_owner = new std::shared_ptr<se::Strategon>(createTestStrategy(param));
        g_strategy = g_owner->get();
        const std::string path = (boost::filesystem::temp_directory_path() / "order_target_percent_bench.py").string();
        std::ofstream(path) << kScript;
        if (se::runOnLoop<int>(g_workLoop, [&] { return g_strategy->loadFile(path, "key"); }) != 0)
            throw std::runtime_error("the script did not load");
        boost::filesystem::remove(path);
        se::runOnLoop<void>(g_workLoop, [] {
            se::ContextInfo& context = g_strategy->getContextInfo();
            context.bar_timetags.assign(1, 0);
            context.time_tick_size.set(1);
            context.last_bar = 1;
            context.account_id = "bench";
        });
        return true;
    }();
    (void)ready;
}

void BM_OrderTargetPercent(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        se::runOnLoop<void>(g_workLoop, [] {
            py::dict scope = scriptScope(*g_strategy);
            scope["bench"](scope["C"], kCallsPerRun);
        });
    }
    const double calls = static_cast<double>(state.iterations()) * kCallsPerRun;
    state.SetItemsProcessed(static_cast<int64_t>(calls));
    // Seconds per call, shown with its unit.
    state.counters["per_call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (se::StrategonTestAccess(*g_strategy).passorders().size() != 1)
        state.SkipWithError("the calls did not queue their one order");
}
// The calls run on the engine's work thread: the wall clock measures them.
BENCHMARK(BM_OrderTargetPercent)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
