/*
 * Answers wall-clock and steady time in milliseconds through one process-wide source that can be
 * swapped. Callers take the source from clockSource, which reads it under the same mutex
 * setClockSource writes it under. ScopedTestClock installs a hand-driven clock and puts the
 * earlier source back when it ends.
 */
#include "utils/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace utils {
namespace {

class SystemClock : public IClockSource {
public:
    int64_t nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    int64_t steadyMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

// Never destroyed: threads that run on while the process exits (loop threads, detached workers)
// still read the clock, and a static first made after they started would be destroyed before them.
std::shared_ptr<IClockSource>& currentSource() {
    static auto* const source = new std::shared_ptr<IClockSource>(std::make_shared<SystemClock>());
    return *source;
}

}  // namespace

std::shared_ptr<IClockSource> clockSource() {
    std::lock_guard<std::mutex> lock(sourceMutex());
    // Returns a counted reference, so a caller's source outlives a replacement made meanwhile.
    return currentSource();
}

void setClockSource(std::shared_ptr<IClockSource> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    // A null source brings back the system clock, so the slot is never empty.
    currentSource() = source ? std::move(source) : std::make_shared<SystemClock>();
}

struct TestClockState {
    std::atomic<int64_t> nowMs{0};
    std::atomic<int64_t> steadyMs{0};
};

TestClock::TestClock(int64_t epochMs) : m_state(std::make_shared<TestClockState>()) { m_state->nowMs = epochMs; }
int64_t TestClock::nowMs() const { return m_state->nowMs; }
int64_t TestClock::steadyMs() const { return m_state->steadyMs; }
void TestClock::setNowMs(int64_t epochMs) { m_state->nowMs = epochMs; }
// Moves both times together, whereas setNowMs shifts only the wall clock: from 1000, advance(50)
// gives 1050 and steady 50, and setNowMs(0) then leaves steady at 50.
void TestClock::advance(int64_t ms) {
    m_state->nowMs += ms;
    m_state->steadyMs += ms;
}

ScopedTestClock::ScopedTestClock(int64_t epochMs)
    : m_clock(std::make_shared<TestClock>(epochMs)), m_previous(clockSource()) {
    setClockSource(m_clock);
}

// Nested scopes must end in reverse order, or an older source replaces one still in use.
ScopedTestClock::~ScopedTestClock() { setClockSource(m_previous); }

}  // namespace utils
