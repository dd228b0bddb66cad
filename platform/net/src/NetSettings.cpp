#include "net/NetSettings.h"

#include "NetLog.h"
#include "utils/Configuration.h"
#include "utils/Log.h"

#include <bson/bson.hpp>

#include <climits>

namespace net {
namespace {

constexpr const char* kSection = "net";

// The key's value when it is present and within [lowest, highest], else the default.
long long readBounded(const utils::Configuration& configuration, const char* key, long long defaultValue,
                      long long lowest, long long highest) {
    const std::string text = configuration.read(kSection, key);
    if (text.empty()) return defaultValue;
    // readInt gives its default for text that is not a whole number; two different defaults tell
    // such text from a number that happens to equal one of them.
    const int first = configuration.readInt(kSection, key, INT_MIN);
    const int second = configuration.readInt(kSection, key, INT_MAX);
    if (first != second || first < lowest || first > highest) {
        KD_LOG_WARN(netLogger(), "[net] {0} = \"{1}\" is not a number from {2} to {3}; using {4}", key, text, lowest,
                    highest, defaultValue);
        return defaultValue;
    }
    return first;
}

}  // namespace

NetSettings readNetSettings(const utils::Configuration& configuration) {
    NetSettings settings;
    settings.m_nThreads = static_cast<int>(readBounded(configuration, "threads", settings.m_nThreads, 1, 256));
    settings.m_nMaxFrameBytes = static_cast<std::uint32_t>(
        readBounded(configuration, "max_frame_bytes", settings.m_nMaxFrameBytes, 5, bson::kMaxObjectSize));
    settings.m_nIdleMs = 1000 * readBounded(configuration, "idle_seconds", settings.m_nIdleMs / 1000, 0, INT_MAX);
    settings.m_nSendQueueBytes = static_cast<std::size_t>(
        readBounded(configuration, "send_queue_bytes", static_cast<long long>(settings.m_nSendQueueBytes), 1, INT_MAX));
    return settings;
}

}  // namespace net
