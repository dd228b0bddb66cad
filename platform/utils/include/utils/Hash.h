#pragma once
#include <cstdint>
#include <string>

namespace utils {

// The 64-bit FNV-1a hash of the text's bytes (offset basis 14695981039346656037, prime
// 1099511628211). Stable across runs, builds and machines.
uint64_t hash(const std::string& text);

}  // namespace utils
