#include "utils/LeftThreads.h"

#include <mutex>
#include <utility>
#include <vector>

namespace utils {
namespace {

class LeftThreads {
public:
    ~LeftThreads() { joinAll(); }

    void add(std::thread thread) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_threads.push_back(std::move(thread));
    }

    void joinAll() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            threads.swap(m_threads);
        }
        for (std::thread& thread : threads) {
            if (thread.get_id() == std::this_thread::get_id())
                add(std::move(thread));  // a handed thread that exits the process: it is that exit's thread
            else
                thread.join();
        }
    }

private:
    std::mutex m_lock;  // m_threads
    std::vector<std::thread> m_threads;
};

// Made on the first hand-over, so the exit joins the threads before the static objects made
// earlier go.
LeftThreads& leftThreads() {
    static LeftThreads threads;
    return threads;
}

}  // namespace

void joinLater(std::thread thread) { leftThreads().add(std::move(thread)); }

void joinLeftThreads() { leftThreads().joinAll(); }

}  // namespace utils
