// Encode and decode throughput of the PForDelta blocks on quote-like columns of 4,096 and
// 1,000,000 values, with memcpy of the same bytes as the bound. Counters: values per second
// (items_per_second), input bytes per second (bytes_per_second), compressed bits per value and
// the throughput as a fraction of memcpy of the same bytes, timed in the same run (of_memcpy).
// The encoders work in a scratch kept across iterations and the decoders write into a buffer, as
// the column writer and a reader that keeps its buffer do.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "p4delta/BlockDecoder.h"
#include "p4delta/BlockEncoder.h"
#include "p4delta/BlockKind.h"
#include "PriceWalk.h"

namespace {

using p4delta::BlockKind;

constexpr float kRatio = 0.2f;

// Last prices in ticks: a random walk that mostly stands still or moves by a tick or two.
std::vector<int32_t> priceTicks(size_t n) {
    std::mt19937 rng(1);
    return p4delta::testing::priceWalk<int32_t>(n, rng);
}

// Cumulative traded volume: small trades, now and then a block trade a hundred times larger.
std::vector<int64_t> cumulativeVolumes(size_t n) {
    std::mt19937 rng(2);
    std::geometric_distribution<int64_t> trade(1.0 / 800);
    std::bernoulli_distribution block(0.01);
    std::vector<int64_t> v(n);
    int64_t total = 35000000;
    for (int64_t& x : v) {
        total += trade(rng) * (block(rng) ? 100 : 1);
        x = total;
    }
    return v;
}

// Millisecond time stamps of one trading day (09:30-11:30, 13:00-15:00) spread over n updates,
// with jitter and the lunch break as one large step.
std::vector<int64_t> tradingDayMillis(size_t n) {
    std::mt19937 rng(3);
    const int64_t day = 1700006400000;  // a midnight in epoch milliseconds
    const int64_t morning = day + (9 * 3600 + 1800) * 1000LL;
    const int64_t afternoon = day + 13 * 3600 * 1000LL;
    const int64_t session = 2 * 3600 * 1000LL;
    const double gap = 2.0 * session / static_cast<double>(n);
    std::uniform_real_distribution<double> jitter(0.5, 1.5);
    std::vector<int64_t> v(n);
    double offset = 0;
    for (int64_t& x : v) {
        offset += gap * jitter(rng);
        const auto t = static_cast<int64_t>(offset);
        x = t < session ? morning + t : afternoon + (t - session);
    }
    return v;
}

// A plain column of small values with a few large outliers (e.g. order sizes in lots).
std::vector<int32_t> withOutliers(size_t n) {
    std::mt19937 rng(4);
    std::uniform_int_distribution<int32_t> small(0, 60);
    std::bernoulli_distribution outlier(0.002);
    std::vector<int32_t> v(n);
    for (int32_t& x : v) {
        x = outlier(rng) ? 2000000 + small(rng) : small(rng);
    }
    return v;
}

int32_t encode(BlockKind kind, bool delta, const std::vector<int32_t>& v, uint8_t* out,
               int32_t* length, p4delta::BlockScratch& scratch) {
    const auto n = static_cast<int32_t>(v.size());
    return kind == BlockKind::Int32Delta
               ? p4delta::encodeInt32DeltaBlock(v.data(), n, kRatio, out, length, scratch)
               : p4delta::encodeInt32Block(v.data(), n, kRatio, out, length, delta ? 1 : 0, scratch);
}

int32_t encode(BlockKind kind, bool delta, const std::vector<int64_t>& v, uint8_t* out,
               int32_t* length, p4delta::BlockScratch& scratch) {
    const auto n = static_cast<int32_t>(v.size());
    return kind == BlockKind::Int64Wide
               ? p4delta::encodeInt64BlockWide(v.data(), n, kRatio, out, length, delta ? 1 : 0, scratch)
               : p4delta::encodeInt64Block(v.data(), n, kRatio, out, length, delta ? 1 : 0, scratch);
}

uint64_t decode(BlockKind kind, const std::vector<uint8_t>& block, std::vector<int32_t>& out) {
    return kind == BlockKind::Int32Delta
               ? p4delta::decodeInt32DeltaBlock(block.data(), block.size(), out.data(), out.size())
               : p4delta::decodeInt32Block(block.data(), block.size(), out.data(), out.size());
}

uint64_t decode(BlockKind kind, const std::vector<uint8_t>& block, std::vector<int64_t>& out) {
    return kind == BlockKind::Int64Wide
               ? p4delta::decodeInt64BlockWide(block.data(), block.size(), out.data(), out.size())
               : p4delta::decodeInt64Block(block.data(), block.size(), out.data(), out.size());
}

template <typename T>
std::vector<uint8_t> encodeOnce(BlockKind kind, bool delta, const std::vector<T>& values) {
    std::vector<uint8_t> out(p4delta::blockBound(kind, static_cast<int32_t>(values.size())));
    int32_t length = 0;
    p4delta::BlockScratch scratch;
    encode(kind, delta, values, out.data(), &length, scratch);
    out.resize(static_cast<size_t>(length));
    return out;
}

// Bytes per second of memcpy of the values, the best of a few timed rounds.
template <typename T>
double memcpyBytesPerSecond(const std::vector<T>& values) {
    std::vector<T> copy(values.size());
    const double bytes = static_cast<double>(values.size() * sizeof(T));
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const int reps = values.size() > 100000 ? 20 : 2000;
        const auto start = std::chrono::steady_clock::now();
        for (int rep = 0; rep < reps; ++rep) {
            std::memcpy(copy.data(), values.data(), values.size() * sizeof(T));
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, bytes * reps / took.count());
    }
    return best;
}

template <typename T>
void setCounters(benchmark::State& state, const std::vector<T>& values, size_t blockBytes,
                 std::chrono::duration<double> took) {
    const auto n = static_cast<int64_t>(values.size());
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * n * static_cast<int64_t>(sizeof(T)));
    state.counters["bits_per_value"] = 8.0 * static_cast<double>(blockBytes) / static_cast<double>(n);
    const double bytesPerSecond =
        static_cast<double>(state.iterations()) * static_cast<double>(n * sizeof(T)) / took.count();
    state.counters["of_memcpy"] = bytesPerSecond / memcpyBytesPerSecond(values);
}

template <typename T>
void registerColumn(const std::string& column, BlockKind kind, bool delta,
                    std::vector<T> (*make)(size_t)) {
    for (const size_t n : {size_t{4096}, size_t{1000000}}) {
        const std::string suffix = column + "/" + std::to_string(n);
        const auto values = std::make_shared<std::vector<T>>(make(n));
        benchmark::RegisterBenchmark(("Encode/" + suffix).c_str(), [=](benchmark::State& state) {
            std::vector<uint8_t> out(p4delta::blockBound(kind, static_cast<int32_t>(n)));
            p4delta::BlockScratch scratch;
            int32_t length = 0;
            const auto start = std::chrono::steady_clock::now();
            for (auto _ : state) {
                encode(kind, delta, *values, out.data(), &length, scratch);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
            setCounters(state, *values, static_cast<size_t>(length), std::chrono::steady_clock::now() - start);
        });
        benchmark::RegisterBenchmark(("Decode/" + suffix).c_str(), [=](benchmark::State& state) {
            const auto block = encodeOnce(kind, delta, *values);
            std::vector<T> out(n);
            const auto start = std::chrono::steady_clock::now();
            for (auto _ : state) {
                benchmark::DoNotOptimize(decode(kind, block, out));
                benchmark::ClobberMemory();
            }
            setCounters(state, *values, block.size(), std::chrono::steady_clock::now() - start);
        });
    }
}

const bool kRegistered = [] {
    registerColumn("price_ticks_int32_block_delta", BlockKind::Int32, true, priceTicks);
    registerColumn("price_ticks_int32_delta_block", BlockKind::Int32Delta, true, priceTicks);
    registerColumn("cumulative_volume_int64_block_delta", BlockKind::Int64, true,
                   cumulativeVolumes);
    registerColumn("time_ms_wide_int64_block_delta", BlockKind::Int64Wide, true,
                   tradingDayMillis);
    registerColumn("outliers_int32_block_plain", BlockKind::Int32, false, withOutliers);
    return true;
}();

}  // namespace
