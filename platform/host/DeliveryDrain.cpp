/*
 * Waits in rounds until a full pass over the channels and the engine brings no new requests. Each
 * round compares the channels' request counts from before and after its waits, and all rounds
 * share one deadline.
 */
#include "DeliveryDrain.h"

#include <algorithm>

namespace host {

bool drainDeliveries(const std::vector<DeliveryChannel>& channels, const EngineQueuesWait& engine,
                     std::chrono::milliseconds limit, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    const auto left = [&] {
        // Clamped so that no wait gets a negative limit: with a limit of 500 ms and 520 ms gone,
        // it is 0.
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                        std::chrono::milliseconds(0));
    };
    const auto askedNow = [&] {
        std::vector<uint64_t> counts;
        for (const DeliveryChannel& channel : channels) counts.push_back(channel.asked());
        return counts;
    };
    const std::string within = " within " + std::to_string(limit.count()) + " ms";
    // Counted before the round's waits: whatever is asked from here on shows in the next count.
    std::vector<uint64_t> before = askedNow();
    for (;;) {
        for (const DeliveryChannel& channel : channels) {
            if (!channel.waitUntilDelivered(left())) {
                error = channel.name + " did not deliver what the strategy asked for" + within;
                return false;
            }
        }
        // What the channels delivered reaches the script through the engine's queues.
        if (!engine(left())) {
            error = "the engine did not hand on what it was delivered" + within;
            return false;
        }
        std::vector<uint64_t> after = askedNow();
        // Counts of {3, 5} turning into {3, 6} mean the script asked again during the round, so
        // another one is needed.
        if (after == before) return true;
        // Without this test, a script that keeps asking for quickly made deliveries could hold the
        // loop forever.
        if (left().count() == 0) {
            error = "the strategy went on asking for deliveries for " + std::to_string(limit.count()) + " ms";
            return false;
        }
        before = std::move(after);
    }
}

}  // namespace host
