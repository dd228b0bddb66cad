#pragma once
#include <atomic>

namespace se {

// The process-wide market-data cache of the engine. The one instance is made while the library
// loads and is never destroyed; the host and every strategy keep plain pointers to it.
class PythonCacheData {
public:
    // The instance made at load. Any thread.
    static PythonCacheData* instance();

    // The alternative-tick switch, false at first: while it is off, a period named "EXTTICK" is
    // read as "tick". Set by the host, read by the strategy context; any thread.
    void setAlternativeTickEnabled(bool enabled) { m_alternativeTickEnabled.store(enabled, std::memory_order_relaxed); }
    bool isAlternativeTickEnabled() const { return m_alternativeTickEnabled.load(std::memory_order_relaxed); }

private:
    PythonCacheData() = default;

    std::atomic<bool> m_alternativeTickEnabled{false};
};

}  // namespace se
