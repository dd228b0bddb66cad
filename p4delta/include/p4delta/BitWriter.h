#pragma once
#include <cstdint>

#include "p4delta/LittleEndian.h"

namespace p4delta {

// ORs `value` into the bit string at `base`, bit `bitOffset` onwards, least significant bit first
// (bit i of the string is bit i % 8 of byte i / 8). `value` must have no bit set at or above
// `bitCount` (at most 64), and the destination must be zeroed beforehand, since this only ORs.
// It reads and writes whole 64-bit words: up to 8 bytes past the last bit written may be touched.
inline void writeBits(uint8_t* base, uint64_t bitOffset, uint32_t bitCount, uint64_t value) {
    uint8_t* p = base + bitOffset / 8;
    const uint32_t r = static_cast<uint32_t>(bitOffset % 8);
    storeLittle<uint64_t>(p, loadLittle<uint64_t>(p) | (value << r));
    if (r + bitCount > 64) {
        storeLittle<uint64_t>(p + 8, loadLittle<uint64_t>(p + 8) | (value >> (64 - r)));
    }
}

}  // namespace p4delta
