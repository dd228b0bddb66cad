/*
 * A single wait_for without a predicate does the pausing, so its return never tells what ended it.
 */
#include "basetask/OrderWaiter.h"

#include <chrono>

namespace kdservice {

void OrderWaiter::wait(int milliseconds) {
    if (milliseconds <= 0) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait_for(lock, std::chrono::milliseconds(milliseconds));
}

void OrderWaiter::notify() { m_condition.notify_one(); }

}  // namespace kdservice
