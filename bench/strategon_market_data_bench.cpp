// ContextInfo.get_market_data of the close of 10 SH stocks' last daily bar, on a bar that every list
// already reaches (the subscriptions are in place, nothing is rebuilt): the per-call cost. And the
// first load of a stock's tick dicts: cached ticks turned into dicts per second.
#include "enginetest.h"
#include "engineloops.h"
#include "python/contextinfo.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "recordingquotesub.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kStocks = 10;
constexpr int kDays = 250;
constexpr int kTicks = 4800;  // four hours at one tick every 3 s
constexpr int64_t kDayMs = 86400000;
constexpr int64_t kFirstDay = 1735747200000;  // 2025-01-02 00:00 in UTC+8
const quoter::TSMetaInfo kTickSeries{"SH", "602000", 3000, 0};

struct Prepared {
    std::shared_ptr<RecordingQuoteSub> quotes = std::make_shared<RecordingQuoteSub>();
    std::shared_ptr<se::Strategon> strategy;
    std::vector<std::string> codes;
};

// The strategy with 10 stocks of 250 daily bars read once, and the ticks of one more; made once.
Prepared& prepared() {
    static Prepared p = [] {
        Prepared made;
        boost::filesystem::current_path(KD_BENCH_RUNTIME_BIN);
        if (startEngineOnce() != 0) throw std::runtime_error("the engine did not start");
        std::vector<int64_t> days;
        for (int i = 0; i < kDays; ++i) days.push_back(kFirstDay + i * kDayMs);
        made.quotes->setTradingDates("SH", days);
        made.quotes->answerWithStored();
        for (int s = 0; s < kStocks; ++s) {
            const std::string code = std::to_string(601000 + s);
            quoter::QuoterRecords bars;
            for (const int64_t day : days) {
                auto bar = std::make_shared<quoter::KLineData>(day);
                bar->open = bar->high = bar->low = bar->close = 10.0 + s;
                bars.push_back(bar);
            }
            made.quotes->store({"SH", code, 3001, kDayMs}, bars);
            made.codes.push_back(code + ".SH");
        }
        quoter::QuoterRecords ticks;
        const int64_t open = days.back() + 34200000;
        for (int i = 0; i < kTicks; ++i) {
            auto tick = std::make_shared<quoter::QuoterAllData>(open + i * 3000);
            tick->lastPrice = 10.0 + (i % 7) / 100.0;
            tick->volume = 100 * (i + 1);
            tick->amount = 1000.0 * (i + 1);
            ticks.push_back(tick);
        }
        made.quotes->store(kTickSeries, ticks);
        made.strategy = createTestStrategy(testRunParam("bench_market_data"));
        made.strategy->setQuoteSubscriber(made.quotes);
        se::ContextInfo& context = made.strategy->getContextInfo();
        se::runOnLoop<void>(g_workLoop, [&] {
            context.bar_timetags = days;
            context.current_bar.set(kDays - 1);
            context.request_start = days.front();
            context.request_end = days.back();
            const pybind11::dict read = context.getMarketData({"close"}, made.codes, "", "", false, "1d", "none", 1);
            if (pybind11::len(read) != kStocks) throw std::runtime_error("the stocks' data did not come in");
        });
        return made;
    }();
    return p;
}

void BM_GetMarketDataUnchanged(benchmark::State& state) {
    Prepared& p = prepared();
    se::ContextInfo& context = p.strategy->getContextInfo();
    // The dicts are Python objects: the calls run on the work thread, which holds the interpreter lock.
    se::runOnLoop<void>(g_workLoop, [&] {
        for (auto _ : state) {
            pybind11::dict read = context.getMarketData({"close"}, p.codes, "", "", false, "1d", "none", 1);
            benchmark::DoNotOptimize(read.ptr());
        }
    });
    state.SetItemsProcessed(state.iterations() * kStocks);
}
BENCHMARK(BM_GetMarketDataUnchanged)->UseRealTime();

void BM_TickDictsFirstLoad(benchmark::State& state) {
    Prepared& p = prepared();
    se::ContextInfo& context = p.strategy->getContextInfo();
    se::runOnLoop<void>(g_workLoop, [&] {
        for (auto _ : state) {
            context.tick_series.clear();
            context.refreshTickDictCache(kTickSeries);
        }
        context.tick_series.clear();
    });
    state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(BM_TickDictsFirstLoad)->UseRealTime();

}  // namespace
