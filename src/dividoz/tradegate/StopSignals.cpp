#include "StopSignals.h"

#include <pthread.h>
#include <signal.h>

namespace broker {
namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> onStop) : m_onStop(std::move(onStop)) {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_waiter = std::thread(&StopSignals::wait, this);
}

StopSignals::~StopSignals() {
    m_bClosing = true;
    // A thread that has not yet been joined can still be signalled, even after it returned.
    pthread_kill(m_waiter.native_handle(), SIGTERM);
    m_waiter.join();
}

void StopSignals::wait() {
    const sigset_t set = stopSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    if (!m_bClosing) m_onStop(signal);
}

}  // namespace broker
