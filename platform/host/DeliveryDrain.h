#pragma once
// The end of a strategy run as the host decides it: once everything the strategy asked for has
// been delivered. The host's channels (the trade commander's pushes and replies, the quote
// subscriptions, the file answers) deliver on threads of their own into the engine, whose queues
// hand what arrives on to the script; the script may ask for more as it runs. So the drain waits,
// round after round, for every channel and then for the engine's queues, until a round in which
// no channel was asked for anything new.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct DeliveryChannel {
    std::string name;  // as errors name it: "the trade commander"
    // How many deliveries were asked of the channel so far; it never decreases.
    std::function<uint64_t()> asked;
    // Waits until every delivery asked so far has been made; false when the limit passes first.
    std::function<bool(std::chrono::milliseconds limit)> waitUntilDelivered;
};

// Waits until the engine has run what its queues hold; false when the limit passes first.
using EngineQueuesWait = std::function<bool(std::chrono::milliseconds limit)>;

// Drains the channels and the engine as above; false, with error naming what was still at work,
// when the limit passes first. Called on a thread of neither.
bool drainDeliveries(const std::vector<DeliveryChannel>& channels, const EngineQueuesWait& engine,
                     std::chrono::milliseconds limit, std::string& error);

}  // namespace host
