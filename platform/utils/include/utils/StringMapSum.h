#pragma once
#include <cstdint>
#include <map>

namespace utils {

// A value per key (an order's count under its 64-bit number or hash) with their running sum.
// Not thread-safe: its owner serialises the calls.
template <class T, class Key = uint64_t>
class TStringMapSum {
public:
    // Sets the key's value, replacing an earlier one, and keeps the sum up to date.
    void update(const Key& key, const T& value) {
        auto inserted = m_values.emplace(key, value);
        if (inserted.second) {
            m_sum += value;
        } else {
            m_sum += value - inserted.first->second;
            inserted.first->second = value;
        }
    }

    // The sum of the values of all keys.
    T sum() const { return m_sum; }

private:
    std::map<Key, T> m_values;
    T m_sum{};
};

}  // namespace utils
