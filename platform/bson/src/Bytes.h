/*
 * Copies numbers out with memcpy because BSON values follow names of varying length and may sit at
 * any address. Nothing checks bounds: the caller guarantees 4 or 8 readable bytes.
 */
#pragma once
#include <cstdint>
#include <cstring>

namespace bson {

// The reads copy sizeof value bytes, so another width would break the format.
static_assert(sizeof(int) == 4 && sizeof(long long) == 8 && sizeof(double) == 8, "BSON value sizes");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "BSON numbers are little-endian; this layer reads them in host order"
#endif

// Unaligned little-endian reads of BSON numbers.
inline int readInt32(const char* at) {
    int value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline long long readInt64(const char* at) {
    long long value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline double readDouble(const char* at) {
    double value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace bson
