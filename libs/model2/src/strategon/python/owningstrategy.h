#pragma once
#include <memory>
#include <string>

namespace se {

class Strategon;

// The strategy the host registered under the request id; empty when there is none, or it is not a
// Python strategy. Any thread.
std::shared_ptr<Strategon> owningStrategy(const std::string& requestId);

}  // namespace se
