#pragma once
#include <atomic>
#include <memory>

namespace se {

// A shared pointer that one thread replaces while others read it; a copy takes the current
// pointer.
template <class T>
class SharedHandle {
public:
    SharedHandle() = default;
    explicit SharedHandle(std::shared_ptr<T> pointer) : m_pointer(std::move(pointer)) {}
    SharedHandle(const SharedHandle& other) : m_pointer(other.get()) {}
    SharedHandle& operator=(const SharedHandle& other) {
        set(other.get());
        return *this;
    }

    std::shared_ptr<T> get() const { return std::atomic_load(&m_pointer); }
    void set(std::shared_ptr<T> pointer) { std::atomic_store(&m_pointer, std::move(pointer)); }

private:
    std::shared_ptr<T> m_pointer;
};

}  // namespace se
