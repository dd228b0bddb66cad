#pragma once
// For tests: tells whether a thread has ended. mark() is called on the thread; the mark is a
// thread-local object that is set as the thread ends, after a pause, so that a thread its owner
// let go instead of joining is still running when the owner returns, and the test sees it.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class ThreadEndMark {
public:
    // On the thread to watch; once per thread.
    void mark() {
        struct Setter {
            std::shared_ptr<std::atomic<bool>> ended;
            ~Setter() {
                if (!ended) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ended->store(true);
            }
        };
        thread_local Setter setter;
        setter.ended = m_ended;
    }
    // True once the marked thread has ended.
    bool ended() const { return m_ended->load(); }

private:
    const std::shared_ptr<std::atomic<bool>> m_ended = std::make_shared<std::atomic<bool>>(false);
};
