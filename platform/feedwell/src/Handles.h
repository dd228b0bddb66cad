#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace kolm {

// The live deliveries of one kind, by the handle the library gave out: each keeps what ends it,
// so a handle ends at the source that made it, once, whatever was installed since.
class Handles {
public:
    // The new handle (1, 2, ...) of a delivery that `end` ends.
    int64_t add(std::function<void()> end);
    // Forgets the handle and runs its ender outside the lock (it may wait for a callback). An
    // unknown or ended handle does nothing.
    void end(int64_t handle);

private:
    std::mutex m_lock;  // m_enders, m_nNext
    std::map<int64_t, std::function<void()>> m_enders;
    int64_t m_nNext = 1;
};

}  // namespace kolm
