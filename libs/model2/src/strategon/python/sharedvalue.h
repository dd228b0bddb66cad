#pragma once
#include <atomic>

namespace se {

// A value that one thread writes while others read it; a copy takes the current value, so a
// record holding one stays copyable. A reader may see a change one step late, never a torn value.
template <class T>
class SharedValue {
public:
    SharedValue(T value = T()) : m_value(value) {}
    SharedValue(const SharedValue& other) : m_value(other.get()) {}
    SharedValue& operator=(const SharedValue& other) {
        set(other.get());
        return *this;
    }

    T get() const { return m_value.load(std::memory_order_relaxed); }
    void set(T value) { m_value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};

using SharedFlag = SharedValue<bool>;

}  // namespace se
