#pragma once
#include <cstdint>
#include <memory>

namespace utils {

// The one source of "now" for the whole system: wall-clock epoch milliseconds and a monotonic
// millisecond count. Tests replace it with a TestClock so that rules that depend on today, and
// timers driven by clockMSec, run without sleeping.
class IClockSource {
public:
    virtual ~IClockSource() = default;
    virtual int64_t nowMs() const = 0;     // epoch milliseconds
    virtual int64_t steadyMs() const = 0;  // monotonic milliseconds, arbitrary origin
    // False for a clock that moves only when told to; timers then look at it often (ClockTimer.h).
    virtual bool movesByItself() const { return true; }
};

// The clock in use; the system clock unless one was set. Thread-safe.
std::shared_ptr<IClockSource> clockSource();
void setClockSource(std::shared_ptr<IClockSource> source);  // nullptr restores the system clock

// A settable clock: both counts move only when told to.
class TestClock : public IClockSource {
public:
    explicit TestClock(int64_t epochMs = 0);
    int64_t nowMs() const override;
    int64_t steadyMs() const override;
    bool movesByItself() const override { return false; }
    void setNowMs(int64_t epochMs);  // moves the wall clock only
    void advance(int64_t ms);        // moves both

private:
    std::shared_ptr<struct TestClockState> m_state;
};

// Installs a TestClock for its lifetime and restores the earlier clock after.
class ScopedTestClock {
public:
    explicit ScopedTestClock(int64_t epochMs);
    ~ScopedTestClock();
    ScopedTestClock(const ScopedTestClock&) = delete;
    ScopedTestClock& operator=(const ScopedTestClock&) = delete;
    TestClock& clock() { return *m_clock; }

private:
    std::shared_ptr<TestClock> m_clock;
    std::shared_ptr<IClockSource> m_previous;
};

}  // namespace utils
