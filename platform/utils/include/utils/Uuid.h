#pragma once
#include <cstdint>

namespace utils {

// A fresh id, unique within the process: 1, 2, 3, ... in the order of the calls (thread-safe).
// Never -1 or 0, and the low 32 bits of ids differ until four billion ids were taken.
int64_t genUUID();

}  // namespace utils
