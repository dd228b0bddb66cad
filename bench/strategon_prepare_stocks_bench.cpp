// ContextInfo::prepareStocks of 50 SH stocks with one-minute bars, on a bar that every stock list
// and the market list already reach: the per-call cost when nothing changed (the subscriptions
// are in place, the lists are not rebuilt, nothing is logged).
#include "enginebench.h"
#include "engineloops.h"
#include "python/contextinfo.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kStocks = 50;
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kDay = 1766073600000;  // 2025-12-19 00:00 in UTC+8
const std::pair<int64_t, std::string> kOneMinute{kMinuteMs, "1m"};

// The strategy with 50 stocks whose lists reach the day's last bar; made once.
BenchStrategy& prepared() {
    static BenchStrategy p = [] {
        BenchStrategy made;
        startBenchEngine();
        std::vector<int64_t> offsets;
        for (int64_t m = 9 * 60 + 31; m <= 11 * 60 + 30; ++m) offsets.push_back(m * kMinuteMs);
        for (int64_t m = 13 * 60 + 1; m <= 15 * 60; ++m) offsets.push_back(m * kMinuteMs);
        made.quotes->setTradingDates("SH", {kDay});
        made.quotes->setBarOffsets("SH", kMinuteMs, offsets);
        made.quotes->answerWithStored();
        for (int i = 0; i < kStocks; ++i) {
            const std::string code = std::to_string(601000 + i);
            made.quotes->store({"SH", code, 3001, kMinuteMs},
                               {std::make_shared<quoter::KLineData>(kDay + (9 * 60 + 45) * kMinuteMs)});
            made.codes.push_back(code + ".SH");
        }
        made.strategy = createTestStrategy(testRunParam("bench_prepare_stocks"));
        made.strategy->setQuoteSubscriber(made.quotes);
        se::ContextInfo& context = made.strategy->getContextInfo();
        context.bar_timetags = {kDay + 15 * 60 * kMinuteMs};
        context.current_bar.set(0);
        std::set<std::string> stocks;
        se::runOnLoop<void>(g_workLoop, [&] { context.prepareStocks(made.codes, stocks, kOneMinute); });
        if (stocks.size() != kStocks) throw std::runtime_error("the stocks' data did not come in");
        return made;
    }();
    return p;
}

void BM_PrepareStocksUnchanged(benchmark::State& state) {
    BenchStrategy& p = prepared();
    se::ContextInfo& context = p.strategy->getContextInfo();
    // The strategy runs nothing meanwhile: the benchmark thread may call in directly.
    for (auto _ : state) {
        std::set<std::string> stocks;
        context.prepareStocks(p.codes, stocks, kOneMinute);
        benchmark::DoNotOptimize(stocks);
    }
    state.SetItemsProcessed(state.iterations() * kStocks);
}
BENCHMARK(BM_PrepareStocksUnchanged);

}  // namespace
