#pragma once
#include <cstddef>
#include <cstdint>

namespace utils {
class Configuration;
}

namespace net {

// The limits and sizes of the layer, read by RPCEngine::init from its configuration (section
// [net]; keys in the comments). Every server and client applies the limits of its engine, or
// these defaults when it has none.
struct NetSettings {
    int m_nThreads = 4;                                // "threads": worker threads of the engine
    std::uint32_t m_nMaxFrameBytes = 64u << 20;        // "max_frame_bytes": largest payload received
    std::int64_t m_nIdleMs = 300000;                   // "idle_seconds": 0 keeps idle connections
    std::size_t m_nSendQueueBytes = std::size_t(128) << 20;  // "send_queue_bytes": unsent bytes behind the oldest packet
};

// The settings of [net] in the configuration; a key that is absent keeps its default, and one
// out of range keeps it too, with a WARN line.
NetSettings readNetSettings(const utils::Configuration& configuration);

}  // namespace net
