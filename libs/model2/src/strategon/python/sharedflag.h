#pragma once
#include <atomic>

namespace se {

// A flag that one thread sets while another reads it; a copy takes the current value. A reader
// may see a change one step late, never a torn value.
class SharedFlag {
public:
    SharedFlag(bool value = false) : m_value(value) {}
    SharedFlag(const SharedFlag& other) : m_value(other.get()) {}
    SharedFlag& operator=(const SharedFlag& other) {
        set(other.get());
        return *this;
    }

    bool get() const { return m_value.load(std::memory_order_relaxed); }
    void set(bool value) { m_value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_value;
};

}  // namespace se
