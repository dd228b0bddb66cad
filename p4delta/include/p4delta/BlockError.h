#pragma once

namespace p4delta {

// Codes of the utils::KDError the block functions throw.
constexpr int kErrorBlockCount = 310001;  // a count the block kind cannot hold
constexpr int kErrorBadBlock = 310002;    // bytes that are not a well-formed block (decoder)

}  // namespace p4delta
