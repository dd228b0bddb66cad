// What the file-access guard's audit hook costs a script: per audit event it does not watch (one
// turned away by its first letters, one that reaches the table of watched events), per open and
// close that the "write only" policy allows and per write through a descriptor the script opened
// (os.write), each measured first without the hook and then with it.
// The hook cannot be removed once added, so the benchmarks without it run first; the program prints
// each pair's difference at the end.
#include "enginebench.h"
#include "engineloops.h"
#include "python/scriptguard.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace {

constexpr int kCallsPerRun = 10000;

const char* const kLoops = R"(
import sys
def bench_audit(event, n):
    audit = sys.audit
    for _ in range(n):
        audit(event)

def bench_open(path, n):
    for _ in range(n):
        open(path, 'wb').close()

def bench_write(path, n):
    import os
    fd = os.open(path, os.O_WRONLY)
    write = os.write
    for _ in range(n):
        write(fd, b'x')
    os.close(fd)
)";

std::string g_openPath;
std::map<std::string, double> g_nanoseconds;  // per call, by benchmark name

void setUp() {
    static const bool ready = [] {
        startBenchEngine();
        g_openPath = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("guard-%%%%%%%%.bin")).string();
        se::runOnLoop<void>(g_workLoop, [] { py::exec(kLoops, py::module_::import("__main__").attr("__dict__")); });
        return true;
    }();
    (void)ready;
}

void installGuard() {
    static const bool installed = [] {
        std::string failure;
        const bool done = se::runOnLoop<bool>(g_workLoop, [&] {
            return pyguard::installFileGuard(2, {}, [](const std::string&, bool write) { return write; }, failure);
        });
        if (!done) throw std::runtime_error("the guard was not installed: " + failure);
        return true;
    }();
    (void)installed;
}

// Runs the loop kCallsPerRun times per iteration and keeps the time per call under the key.
template <class... Args>
void runLoop(benchmark::State& state, const std::string& key, const char* function, Args... args) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        se::runOnLoop<void>(g_workLoop, [&] { py::module_::import("__main__").attr(function)(args..., kCallsPerRun); });
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    g_nanoseconds[key] = total / (static_cast<double>(state.iterations()) * kCallsPerRun);
}

std::string keyOf(const char* what, bool guarded) { return std::string(what) + (guarded ? " guarded" : ""); }

void BM_UnwatchedEvent(benchmark::State& state, bool guarded, const char* event) {
    setUp();
    if (guarded) installGuard();
    runLoop(state, keyOf(event, guarded), "bench_audit", event);
}

void BM_AllowedOpenClose(benchmark::State& state, bool guarded) {
    setUp();
    if (guarded) installGuard();
    runLoop(state, keyOf("open", guarded), "bench_open", g_openPath);
}

void BM_OwnDescriptorWrite(benchmark::State& state, bool guarded) {
    setUp();
    if (guarded) installGuard();
    runLoop(state, keyOf("write", guarded), "bench_write", std::string("/dev/null"));
}

// Registered in this order: the unguarded runs must come first.
BENCHMARK_CAPTURE(BM_UnwatchedEvent, turned_away_no_guard, false, "bench.event")->UseRealTime();
BENCHMARK_CAPTURE(BM_UnwatchedEvent, table_no_guard, false, "os.kill")->UseRealTime();
BENCHMARK_CAPTURE(BM_AllowedOpenClose, no_guard, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_OwnDescriptorWrite, no_guard, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_UnwatchedEvent, turned_away_guard, true, "bench.event")->UseRealTime();
BENCHMARK_CAPTURE(BM_UnwatchedEvent, table_guard, true, "os.kill")->UseRealTime();
BENCHMARK_CAPTURE(BM_AllowedOpenClose, guard, true)->UseRealTime();
BENCHMARK_CAPTURE(BM_OwnDescriptorWrite, guard, true)->UseRealTime();

void printDifference(const char* what, const char* key) {
    const auto a = g_nanoseconds.find(keyOf(key, false)), b = g_nanoseconds.find(keyOf(key, true));
    if (a == g_nanoseconds.end() || b == g_nanoseconds.end()) return;
    std::printf("%s: %.1f ns without the guard, %.1f ns with it, %.1f ns added\n", what, a->second, b->second,
                b->second - a->second);
}

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarksThenReport(argc, argv, [] {
        printDifference("unwatched event, turned away at its first letters", "bench.event");
        printDifference("unwatched event, looked up in the table", "os.kill");
        printDifference("allowed open and close", "open");
        printDifference("write through the script's own descriptor", "write");
        if (!g_openPath.empty()) boost::filesystem::remove(g_openPath);
    });
}
