/*
 * Collects timed callbacks so that they run on demand instead of after their delay. While a
 * recorder is registered, record stores delay and callback in it and returns true; otherwise it
 * returns false and keeps nothing. The registration and each recorder's list have separate
 * mutexes, taken in that order.
 */
#include "utils/AsyncWait.h"

#include <stdexcept>

namespace utils {
namespace {

std::mutex& recorderMutex() {
    static std::mutex m;
    return m;
}

ScopedWaitRecorder*& currentRecorder() {
    static ScopedWaitRecorder* recorder = nullptr;
    return recorder;
}

}  // namespace

ScopedWaitRecorder::ScopedWaitRecorder() {
    std::lock_guard<std::mutex> lock(recorderMutex());
    // Throwing here leaves the earlier recorder registered, since the destructor does not run for
    // an unfinished object.
    if (currentRecorder()) throw std::logic_error("a ScopedWaitRecorder is already recording");
    currentRecorder() = this;
}

ScopedWaitRecorder::~ScopedWaitRecorder() {
    std::vector<Wait> dropped;
    {
        std::lock_guard<std::mutex> lock(recorderMutex());
        currentRecorder() = nullptr;
        std::lock_guard<std::mutex> waitsLock(m_mutex);
        dropped.swap(m_waits);
    }
    // The handlers are destroyed here, outside both locks: their destructors may arm or record.
}

std::vector<int64_t> ScopedWaitRecorder::armed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int64_t> result;
    result.reserve(m_waits.size());
    for (const auto& wait : m_waits) result.push_back(wait.ms);
    return result;
}

size_t ScopedWaitRecorder::fireAll() {
    // The list is emptied before the callbacks run unlocked, so a wait recorded by one of them
    // stays for the next fireAll.
    std::vector<Wait> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        due.swap(m_waits);
    }
    for (auto& wait : due) wait.fire();
    return due.size();
}

bool ScopedWaitRecorder::record(int64_t ms, std::function<void()> fire) {
    // Held until the wait is stored, so the recorder cannot be destroyed in between.
    std::lock_guard<std::mutex> lock(recorderMutex());
    ScopedWaitRecorder* recorder = currentRecorder();
    if (!recorder) return false;
    std::lock_guard<std::mutex> waitsLock(recorder->m_mutex);
    recorder->m_waits.push_back(Wait{ms, std::move(fire)});
    return true;
}

}  // namespace utils
