// call_vba("MA.MA1", "600000.SH") of a strategy with 5,000 daily bars, on bars that are not the
// last: a read of the cached output series, and the first call of a run, which runs the formula
// on the whole series and caches its output.
#include "enginebench.h"
#include "engineloops.h"
#include "exprkit/FormulaDispatch.h"
#include "function/callvba.h"
#include "motorlib/DataRequest.h"
#include "python/contextinfo.h"
#include "python/strategon.h"
#include "pythonenv.h"
#include "quoter/KLineData.h"
#include "recordingquotesub.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace {

constexpr int kBars = 5000;
constexpr int64_t kDayMs = 86400000;
constexpr int64_t kFirstDay = 1577808000000;  // 2020-01-01 00:00 in UTC+8
const char* const kRequestId = "bench_call_vba";

struct Prepared {
    std::shared_ptr<RecordingQuoteSub> quotes = std::make_shared<RecordingQuoteSub>();
    std::shared_ptr<se::Strategon> strategy;
    // A context object of the strategy (request_id, period, is_last_bar), kept for the process:
    // a Python object must not be released at exit, without the interpreter lock.
    py::handle context;
};

Prepared& prepared() {
    static Prepared p = [] {
        Prepared made;
        startBenchEngine();
        quoter::QuoterRecords bars;
        for (int i = 0; i < kBars; ++i) {
            auto bar = std::make_shared<quoter::KLineData>(kFirstDay + i * kDayMs);
            bar->close = 10.0 + (i % 17) * 0.1;
            bars.push_back(bar);
        }
        made.quotes->store({"SH", "600000", 3001, kDayMs}, bars);
        se::DataRequest::setIQuoteSub(made.quotes);
        se::FormulaDispatch::getInstance()->addFormula({"MA", "bench_ma", {{"ma1", 5}, {"ma2", 10}}});
        made.strategy = createTestStrategy(testRunParam(kRequestId));
        se::ContextInfo& context = made.strategy->getContextInfo();
        for (int i = 0; i < kBars; ++i) context.bar_timetags.push_back(kFirstDay + i * kDayMs);
        context.time_tick_size.set(kBars);
        se::runOnLoop<void>(g_workLoop, [&] {
            py::dict scope;
            made.context = py::eval("__import__('types').SimpleNamespace(request_id='bench_call_vba', period='1d', "
                                    "is_last_bar=lambda: False)",
                                    scope)
                               .release();
        });
        return made;
    }();
    return p;
}

// Runs the benchmark's loop on "python_work_thread", which holds the interpreter lock, as a
// script's call does.
template <class Call>
void onWorkThread(benchmark::State& state, Call call) {
    const py::handle handle = prepared().context;
    se::runOnLoop<void>(g_workLoop, [&] {
        const py::object context = py::reinterpret_borrow<py::object>(handle);
        int bar = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(call(bar, context));
            bar = (bar + 7) % (kBars - 1);
        }
    });
}

void BM_CallVbaCachedRead(benchmark::State& state) {
    onWorkThread(state, [](int bar, const py::object& context) {
        return se::callVba("MA.MA1", "600000.SH", "", "", bar, context);
    });
}
BENCHMARK(BM_CallVbaCachedRead)->UseRealTime();

void BM_CallVbaFirstCall(benchmark::State& state) {
    onWorkThread(state, [](int bar, const py::object& context) {
        eraseCallVbaDataCache(kRequestId);
        return se::callVba("MA.MA1", "600000.SH", "", "", bar, context);
    });
}
BENCHMARK(BM_CallVbaFirstCall)->UseRealTime();

}  // namespace
