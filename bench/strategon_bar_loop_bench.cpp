// The bar loop's own cost per bar: Strategon::run over 100,000 bars with an empty handlebar,
// against a plain Python loop that calls the same handlebar with the same context as often, in
// the same interpreter on the work thread. After the runs the program prints both per call and
// the ratio of the two.
#include "enginebench.h"
#include "engineloops.h"
#include "python/strategon.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace py = pybind11;

namespace {

constexpr int kBars = 100000;

// The script hands its plain loop to the benchmark through __main__ once init has the context.
const char* const kScript = R"(
def handlebar(C):
    pass

def plain_loop(n):
    C = _context
    for _ in range(n):
        handlebar(C)

def init(C):
    global _context
    _context = C
    import __main__
    __main__.bench_plain_loop = plain_loop
)";

struct Measured {
    double barLoopNs = 0;   // per bar
    double plainLoopNs = 0; // per call
};
Measured g_measured;

// One strategy with the script loaded and initialised and kBars daily bars; made once.
se::Strategon& benchStrategy() {
    static std::shared_ptr<se::Strategon> strategy = [] {
        startBenchEngine();
        const boost::filesystem::path script =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("bar-loop-bench-%%%%%%%%.py");
        std::ofstream(script.string()) << kScript;
        auto param = testRunParam("bench_bar_loop");
        auto made = createTestStrategy(param);
        const int loaded = se::runOnLoop<int>(g_workLoop, [&] { return made->loadFile(script.string(), "key"); });
        boost::filesystem::remove(script);
        if (loaded != 0 || se::runOnLoop<int>(g_workLoop, [&] { return made->init(); }) != 0)
            throw std::runtime_error("the bench script did not load");
        std::vector<int64_t>& bars = made->getContextInfo().bar_timetags;
        for (int i = 0; i < kBars; ++i) bars.push_back(1700000000000 + int64_t(i) * 86400000);
        made->getContextInfo().time_tick_size.set(kBars);
        return made;
    }();
    return *strategy;
}

template <class Run>
double nanosecondsPerCall(benchmark::State& state, Run run) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        se::runOnLoop<void>(g_workLoop, run);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kBars);
    return total / (static_cast<double>(state.iterations()) * kBars);
}

void BM_BarLoop(benchmark::State& state) {
    se::Strategon& strategy = benchStrategy();
    g_measured.barLoopNs = nanosecondsPerCall(state, [&] { strategy.run(0, 0, kBars - 1); });
}
BENCHMARK(BM_BarLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainPythonLoop(benchmark::State& state) {
    benchStrategy();
    g_measured.plainLoopNs = nanosecondsPerCall(state, [] {
        py::module_::import("__main__").attr("bench_plain_loop")(kBars);
    });
}
BENCHMARK(BM_PlainPythonLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarksThenReport(argc, argv, [] {
        if (g_measured.barLoopNs > 0 && g_measured.plainLoopNs > 0)
            std::printf("bar loop: %.1f ns per bar, plain Python loop: %.1f ns per call, ratio: %.2f\n",
                        g_measured.barLoopNs, g_measured.plainLoopNs, g_measured.barLoopNs / g_measured.plainLoopNs);
    });
}
