#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace p4delta {
namespace testing {

// Last prices in ticks: a random walk that mostly stands still or moves by a tick, now and then by
// two or three (normal magnitudes of one bit, signed, with exceptions among them).
template <typename T, typename Rng>
std::vector<T> priceWalk(size_t count, Rng& rng) {
    std::discrete_distribution<int> step({2, 6, 30, 100, 30, 6, 2});  // -3..+3 ticks
    std::vector<T> values(count);
    T price = 123400;
    for (T& value : values) {
        price += step(rng) - 3;
        value = price;
    }
    return values;
}

}  // namespace testing
}  // namespace p4delta
