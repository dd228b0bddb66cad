/*
 * Converts between host integers and block bytes; hostToLittle is its own inverse, so loadLittle
 * and storeLittle share it.
 */
#pragma once
#include <cstdint>
#include <cstring>

// Fixed little-endian loads and stores: block bytes are little-endian whatever the host's byte order.
namespace p4delta {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline uint16_t hostToLittle(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t hostToLittle(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t hostToLittle(uint64_t v) { return __builtin_bswap64(v); }
#else
inline uint16_t hostToLittle(uint16_t v) { return v; }
inline uint32_t hostToLittle(uint32_t v) { return v; }
inline uint64_t hostToLittle(uint64_t v) { return v; }
#endif

template <typename U>
inline U loadLittle(const uint8_t* p) {
    U v;
    // Copied bytewise because p may have any alignment; sizeof v bytes must be readable there.
    std::memcpy(&v, p, sizeof v);
    return hostToLittle(v);
}

template <typename U>
inline void storeLittle(uint8_t* p, U v) {
    // On a big-endian host a uint16_t 0x0102 becomes 0x0201, so byte 02 lands at p[0].
    v = hostToLittle(v);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace p4delta
