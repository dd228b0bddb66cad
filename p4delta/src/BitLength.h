#pragma once
#include <cstdint>

namespace p4delta {

// Bits needed to write a magnitude: 1 for 0, else the position of its highest set bit plus 1.
inline uint32_t bitLength(uint32_t m) { return 32 - static_cast<uint32_t>(__builtin_clz(m | 1)); }
inline uint32_t bitLength(uint64_t m) { return 64 - static_cast<uint32_t>(__builtin_clzll(m | 1)); }

// All ones in the low `width` bits, 0 <= width <= bits of U.
template <typename U>
constexpr U lowMask(uint32_t width) {
    return width >= sizeof(U) * 8 ? ~U{0} : static_cast<U>((U{1} << width) - 1);
}

}  // namespace p4delta
