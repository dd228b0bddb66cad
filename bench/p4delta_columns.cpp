// Encoding of whole cached series through p4delta::encodeQuoteColumns, as a requestFromCache
// answer costs it: one trading day of one instrument as 3-second five-level ticks (4,800 records)
// and as 1-minute K-lines (240 bars). Counters: records per second (items_per_second), bytes of
// the returned document per record (bytes_per_record), and how many times faster than zlib's
// compress2 at the same level utils::zlibCompress compresses the same inner document, timed in the
// same run (of_compress2). The inner document's size and CRC-32 are printed once per series.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "p4delta/ColumnDecoder.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "utils/Compress.h"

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

constexpr int kLevel = -1;  // the level the encoders compress at

bson::BSONObj innerOf(int32_t metaId, const quoter::QuoterRecords& records) {
    p4delta::ColumnOptions options;
    return p4delta::inflateColumns(p4delta::encodeQuoteColumns("SH", "600000", metaId, records, options));
}

size_t compress2Bytes(const bson::BSONObj& inner, std::vector<Bytef>& out) {
    uLongf size = compressBound(static_cast<uLong>(inner.objsize()));
    out.resize(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(inner.objdata()), static_cast<uLong>(inner.objsize()),
              kLevel);
    return size;
}

// The median time of compress2 over that of utils::zlibCompress on the inner document, the two
// timed in turn.
double ofCompress2(const bson::BSONObj& inner) {
    std::vector<double> ratios;
    std::vector<Bytef> zlibOut;
    std::vector<char> out;
    for (int round = 0; round < 7; ++round) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(compress2Bytes(inner, zlibOut));
        const auto middle = std::chrono::steady_clock::now();
        utils::zlibCompress(inner.objdata(), inner.objsize(), out, kLevel);
        benchmark::DoNotOptimize(out.data());
        const auto end = std::chrono::steady_clock::now();
        ratios.push_back(std::chrono::duration<double>(middle - start).count() /
                         std::chrono::duration<double>(end - middle).count());
    }
    std::nth_element(ratios.begin(), ratios.begin() + 3, ratios.end());
    return ratios[3];
}

// What the series compresses: the inner document's size and CRC-32 (the same in any build whose
// columns are the same), and the compressed sizes of both compressors.
void describeInner(const char* name, const bson::BSONObj& inner) {
    const auto* bytes = reinterpret_cast<const Bytef*>(inner.objdata());
    std::vector<Bytef> zlibOut;
    std::vector<char> out;
    utils::zlibCompress(inner.objdata(), inner.objsize(), out, kLevel);
    std::fprintf(stderr, "%s: inner document %d bytes, CRC-32 %08lx; compressed %zu bytes, compress2 %zu bytes\n",
                 name, inner.objsize(), crc32(0, bytes, static_cast<uInt>(inner.objsize())), out.size(),
                 compress2Bytes(inner, zlibOut));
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
    state.counters["of_compress2"] = ofCompress2(innerOf(metaId, records));
}

const bool kRegistered = [] {
    const auto ticks = std::make_shared<quoter::QuoterRecords>(tickDay());
    const auto bars = std::make_shared<quoter::QuoterRecords>(klineDay());
    describeInner("tick_3s_day", innerOf(3000, *ticks));
    describeInner("kline_1m_day", innerOf(3001, *bars));
    benchmark::RegisterBenchmark("EncodeQuoteColumns/tick_3s_day/3000",
                                 [=](benchmark::State& s) { encodeSeries(s, 3000, *ticks); });
    benchmark::RegisterBenchmark("EncodeQuoteColumns/kline_1m_day/3001",
                                 [=](benchmark::State& s) { encodeSeries(s, 3001, *bars); });
    return true;
}();

}  // namespace
