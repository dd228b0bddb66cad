// Encoding of whole cached series through p4delta::encodeQuoteColumns, as a requestFromCache
// answer costs it: one trading day of one instrument as 3-second five-level ticks (4,800 records)
// and as 1-minute K-lines (240 bars). Counters: records per second (items_per_second) and bytes
// of the returned document per record (bytes_per_record).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "p4delta/QuoteColumns.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"

namespace {

constexpr double kTick = 0.01;
const int64_t kMidnight = 1700006400000;  // a local midnight in epoch milliseconds
const int64_t kMorning = kMidnight + (9 * 3600 + 1800) * 1000LL;
const int64_t kAfternoon = kMidnight + 13 * 3600 * 1000LL;
const int64_t kSession = 2 * 3600 * 1000LL;

// The trading-day time of offset ms into the four trading hours (09:30-11:30, 13:00-15:00).
int64_t tradingTime(int64_t offset) {
    return offset < kSession ? kMorning + offset : kAfternoon + (offset - kSession);
}

// Prices move by a tick or two around 12.34; volumes grow by small trades with rare blocks.
class MarketWalk {
public:
    double nextPrice() {
        m_ticks += m_step(m_rng) - 3;
        return m_ticks * kTick;
    }
    int64_t nextTrade() { return m_trade(m_rng) * (m_block(m_rng) ? 100 : 1) * 100; }

private:
    std::mt19937 m_rng{7};
    std::discrete_distribution<int> m_step{{2, 6, 30, 100, 30, 6, 2}};  // -3..+3 ticks
    std::geometric_distribution<int64_t> m_trade{1.0 / 80};
    std::bernoulli_distribution m_block{0.01};
    int64_t m_ticks = 1234;
};

quoter::QuoterRecords tickDay() {
    MarketWalk walk;
    quoter::QuoterRecords records;
    const int count = 4 * 3600 / 3;
    int64_t volume = 0;
    double amount = 0;
    double high = 0, low = 1e9;
    const double open = walk.nextPrice();
    for (int i = 0; i < count; ++i) {
        auto tick = std::make_shared<quoter::QuoterAllData>(tradingTime(i * 3000LL + 3000));
        const double last = walk.nextPrice();
        const int64_t trade = walk.nextTrade();
        volume += trade;
        amount += static_cast<double>(trade) * last;
        high = std::max(high, last);
        low = std::min(low, last);
        tick->lastPrice = last;
        tick->open = open;
        tick->high = high;
        tick->low = low;
        tick->lastClose = 12.30;
        tick->amount = amount;
        tick->volume = volume;
        tick->pvolume = volume;
        tick->transactionNum = i * 7;
        tick->settlementPrice = 1.7976931348623157e308;  // stocks have none
        for (int level = 0; level < 5; ++level) {
            tick->bidPrice[level] = last - (level + 1) * kTick;
            tick->askPrice[level] = last + (level + 1) * kTick;
            tick->bidVol[level] = walk.nextTrade();
            tick->askVol[level] = walk.nextTrade();
        }
        records.push_back(std::move(tick));
    }
    return records;
}

quoter::QuoterRecords klineDay() {
    MarketWalk walk;
    quoter::QuoterRecords records;
    double close = walk.nextPrice();
    for (int minute = 1; minute <= 240; ++minute) {
        auto bar = std::make_shared<quoter::KLineData>(tradingTime(minute * 60000LL));
        bar->open = close;
        bar->high = bar->low = close;
        int64_t volume = 0;
        double amount = 0;
        for (int tick = 0; tick < 20; ++tick) {
            close = walk.nextPrice();
            const int64_t trade = walk.nextTrade();
            volume += trade;
            amount += static_cast<double>(trade) * close;
            bar->high = std::max(bar->high, close);
            bar->low = std::min(bar->low, close);
        }
        bar->close = close;
        bar->volume = volume;
        bar->amount = amount;
        bar->preClose = 12.30;
        records.push_back(std::move(bar));
    }
    return records;
}

void encodeSeries(benchmark::State& state, int32_t metaId, const quoter::QuoterRecords& records) {
    int64_t bytes = 0;
    for (auto _ : state) {
        p4delta::ColumnOptions options;
        const bson::BSONObj result = p4delta::encodeQuoteColumns("SH", "600000", metaId, records,
                                                                 options);
        bytes = result.objsize();
        benchmark::DoNotOptimize(result.objdata());
    }
    const auto n = static_cast<int64_t>(records.size());
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes_per_record"] = static_cast<double>(bytes) / static_cast<double>(n);
}

const bool kRegistered = [] {
    const auto ticks = std::make_shared<quoter::QuoterRecords>(tickDay());
    const auto bars = std::make_shared<quoter::QuoterRecords>(klineDay());
    benchmark::RegisterBenchmark("EncodeQuoteColumns/tick_3s_day/3000",
                                 [=](benchmark::State& s) { encodeSeries(s, 3000, *ticks); });
    benchmark::RegisterBenchmark("EncodeQuoteColumns/kline_1m_day/3001",
                                 [=](benchmark::State& s) { encodeSeries(s, 3001, *bars); });
    return true;
}();

}  // namespace
