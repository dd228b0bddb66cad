// Encode and decode throughput of the PForDelta blocks on quote-like columns of 4,096 and
// 1,000,000 values, with memcpy of the same bytes as the bound. Counters: values per second
// (items_per_second), input bytes per second (bytes_per_second) and compressed bits per value.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "p4delta/BlockDecoder.h"
#include "p4delta/BlockEncoder.h"
#include "p4delta/BlockKind.h"

namespace {

using p4delta::BlockKind;

constexpr float kRatio = 0.2f;

// Last prices in ticks: a random walk that mostly stands still or moves by a tick or two.
std::vector<int32_t> priceTicks(size_t n) {
    std::mt19937 rng(1);
    std::discrete_distribution<int> step({2, 6, 30, 100, 30, 6, 2});  // -3..+3 ticks
    std::vector<int32_t> v(n);
    int32_t price = 123400;
    for (int32_t& x : v) {
        price += step(rng) - 3;
        x = price;
    }
    return v;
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
               int32_t* length) {
    const auto n = static_cast<int32_t>(v.size());
    return kind == BlockKind::Int32Delta
               ? p4delta::encodeInt32DeltaBlock(v.data(), n, kRatio, out, length)
               : p4delta::encodeInt32Block(v.data(), n, kRatio, out, length, delta ? 1 : 0);
}

int32_t encode(BlockKind kind, bool delta, const std::vector<int64_t>& v, uint8_t* out,
               int32_t* length) {
    const auto n = static_cast<int32_t>(v.size());
    return kind == BlockKind::Int64Wide
               ? p4delta::encodeInt64BlockWide(v.data(), n, kRatio, out, length, delta ? 1 : 0)
               : p4delta::encodeInt64Block(v.data(), n, kRatio, out, length, delta ? 1 : 0);
}

template <typename Decoder>
size_t decodeWith(Decoder decoder, const std::vector<uint8_t>& block) {
    const auto values = decoder(block.data(), block.size());
    benchmark::DoNotOptimize(values.data());
    return values.size();
}

size_t decode(BlockKind kind, const std::vector<uint8_t>& block) {
    switch (kind) {
        case BlockKind::Int32: return decodeWith(p4delta::decodeInt32Block, block);
        case BlockKind::Int64: return decodeWith(p4delta::decodeInt64Block, block);
        case BlockKind::Int64Wide: return decodeWith(p4delta::decodeInt64BlockWide, block);
        case BlockKind::Int32Delta: return decodeWith(p4delta::decodeInt32DeltaBlock, block);
    }
    return 0;
}

template <typename T>
std::vector<uint8_t> encodeOnce(BlockKind kind, bool delta, const std::vector<T>& values) {
    std::vector<uint8_t> out(p4delta::blockBound(kind, static_cast<int32_t>(values.size())));
    int32_t length = 0;
    encode(kind, delta, values, out.data(), &length);
    out.resize(static_cast<size_t>(length));
    return out;
}

template <typename T>
void setCounters(benchmark::State& state, const std::vector<T>& values, size_t blockBytes) {
    const auto n = static_cast<int64_t>(values.size());
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * n * static_cast<int64_t>(sizeof(T)));
    state.counters["bits_per_value"] = 8.0 * static_cast<double>(blockBytes) / static_cast<double>(n);
}

template <typename T>
void registerColumn(const std::string& column, BlockKind kind, bool delta,
                    std::vector<T> (*make)(size_t)) {
    for (const size_t n : {size_t{4096}, size_t{1000000}}) {
        const std::string suffix = column + "/" + std::to_string(n);
        const auto values = std::make_shared<std::vector<T>>(make(n));
        benchmark::RegisterBenchmark(("Encode/" + suffix).c_str(), [=](benchmark::State& state) {
            std::vector<uint8_t> out(p4delta::blockBound(kind, static_cast<int32_t>(n)));
            int32_t length = 0;
            for (auto _ : state) {
                encode(kind, delta, *values, out.data(), &length);
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
            setCounters(state, *values, static_cast<size_t>(length));
        });
        benchmark::RegisterBenchmark(("Decode/" + suffix).c_str(), [=](benchmark::State& state) {
            const auto block = encodeOnce(kind, delta, *values);
            for (auto _ : state) {
                benchmark::DoNotOptimize(decode(kind, block));
            }
            setCounters(state, *values, block.size());
        });
        benchmark::RegisterBenchmark(("Memcpy/" + suffix).c_str(), [=](benchmark::State& state) {
            std::vector<T> copy(n);
            for (auto _ : state) {
                std::memcpy(copy.data(), values->data(), n * sizeof(T));
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            }
            setCounters(state, *values, n * sizeof(T));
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
