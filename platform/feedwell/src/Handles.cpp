/*
 * Numbers the deliveries upwards without reusing a handle, and takes an entry out under the lock
 * before running it, so of two simultaneous ends only one runs the ender.
 */
#include "Handles.h"

#include <utility>

namespace kolm {

int64_t Handles::add(std::function<void()> end) {
    std::lock_guard<std::mutex> lock(m_lock);
    const int64_t handle = m_nNext++;
    m_enders.emplace(handle, std::move(end));
    return handle;
}

void Handles::end(int64_t handle) {
    std::function<void()> ender;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_enders.find(handle);
        if (found == m_enders.end()) return;
        ender = std::move(found->second);
        m_enders.erase(found);
    }
    ender();
}

}  // namespace kolm
