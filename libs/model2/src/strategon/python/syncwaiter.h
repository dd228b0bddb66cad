#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace se {

// Where a synchronous data request waits for the history of its series. The arrival is kept as a
// flag, so an arrival that comes before the requester begins to wait is not lost.
class SyncWaiter {
public:
    // Marks the history arrived and wakes the requester. Any thread; takes only the waiter's lock.
    void notifyHistoryArrived() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_historyArrived = true;
        }
        m_arrival.notify_all();
    }

    // Waits until the history has arrived or the steady clock reaches the deadline; true when it
    // arrived (also when it had arrived before the call).
    bool waitForHistory(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrival.wait_until(lock, deadline, [this] { return m_historyArrived; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrival;
    bool m_historyArrived = false;
};

}  // namespace se
