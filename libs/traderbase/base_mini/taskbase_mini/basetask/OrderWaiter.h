#pragma once
#include <condition_variable>
#include <mutex>

namespace kdservice {

// A bounded pause that another thread may end early. It remembers nothing: a notify with no
// thread waiting is lost, so callers treat wait as a pause of at most the given time.
class OrderWaiter {
public:
    OrderWaiter() = default;
    OrderWaiter(const OrderWaiter&) = delete;
    OrderWaiter& operator=(const OrderWaiter&) = delete;

    // Waits once, until notify, the deadline or a spurious wake-up, whichever comes first. The
    // deadline is taken on the monotonic clock, so a change of the wall clock neither stretches
    // nor cuts it. 0 or less returns at once.
    void wait(int milliseconds);
    // Wakes one thread waiting in wait; any thread may call.
    void notify();

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;  // waits on the steady clock
};

}  // namespace kdservice
