#pragma once
// What the strategy engine's benchmarks share: the engine brought up once, working in the build's
// runtime tree, a strategy with its own recording quote subscriber, and a main that prints figures
// of its own after the runs.
#include "enginetest.h"
#include "recordingquotesub.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Brings the engine up once per process (in a runtime tree of its own) and works on in the build's
// runtime bin, whose samples the strategies read; throws when the engine does not start.
inline void startBenchEngine() {
    boost::filesystem::current_path(KD_BENCH_RUNTIME_BIN);
    if (startEngineOnce() != 0) throw std::runtime_error("the engine did not start");
}

// A strategy reading the codes from its own recording quote subscriber.
struct BenchStrategy {
    std::shared_ptr<RecordingQuoteSub> quotes = std::make_shared<RecordingQuoteSub>();
    std::shared_ptr<se::Strategon> strategy;
    std::vector<std::string> codes;
};

// A benchmark program's main: runs the benchmarks the command line selects, then report().
inline int runBenchmarksThenReport(int argc, char** argv, const std::function<void()>& report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    return 0;
}
