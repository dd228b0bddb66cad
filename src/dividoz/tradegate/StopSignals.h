#pragma once
// SIGINT and SIGTERM as a request to stop. The constructor blocks both signals in the calling
// thread, so every thread started after it inherits the block, and waits for them on a thread of
// its own, which runs the callback once, with the signal, for the first one that arrives. Make it
// on the main thread before any other thread starts.
#include <atomic>
#include <functional>
#include <thread>

namespace broker {

class StopSignals {
public:
    explicit StopSignals(std::function<void(int signal)> onStop);
    ~StopSignals();  // ends the waiting thread; the callback does not run for that
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void wait();

    const std::function<void(int)> m_onStop;
    std::atomic<bool> m_bClosing{false};
    std::thread m_waiter;
};

}  // namespace broker
