#include "basetask/OrderWaiter.h"

#include <boost/chrono/duration.hpp>

namespace kdservice {

void OrderWaiter::wait(int milliseconds) {
    if (milliseconds <= 0) return;
    boost::unique_lock<boost::mutex> lock(m_mutex);
    m_condition.wait_for(lock, boost::chrono::milliseconds(milliseconds));
}

void OrderWaiter::notify() { m_condition.notify_one(); }

}  // namespace kdservice
