#pragma once
// The settings the host collects for the trading libraries: switches read from an INI file and
// the hash that names this installation's runtime folder. Thread-safe.
#include "utils/KDError.h"

#include <atomic>
#include <string>

namespace kdservice {

class ConfigMiniCollector {
public:
    // The file the instance reads when it is first used (relative to the working directory).
    static constexpr const char* DEFAULT_FILE = "../config/setbook.ini";

    // The process-wide collector, loaded from DEFAULT_FILE on first use.
    static ConfigMiniCollector* instance();

    // Reads the switches from the INI file; a missing file or key leaves a switch off. A file that
    // exists but does not parse leaves the switches as they were and is the error returned.
    utils::KDError load(const std::string& path);

    // [task] fakeOrderStopTask: a junk order stops its algorithmic task.
    bool isFakeOrderStopTask() const { return m_bFakeOrderStopTask.load(); }

    // The decimal text of utils::hash of the runtime folder's absolute path (the parent of the
    // working directory), computed once.
    std::string getLocalDiskPathHash() const { return m_strLocalDiskPathHash; }

private:
    ConfigMiniCollector();

    std::atomic<bool> m_bFakeOrderStopTask{false};
    const std::string m_strLocalDiskPathHash;
};

}  // namespace kdservice
