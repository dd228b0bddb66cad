/*
 * Converts a frame header to and from its 18 wire bytes: magic at 0, kind at 4, flag at 5, seq at
 * 6 and length at 14. Both directions must keep the same offsets, and neither checks a value.
 */
#include "net/WireFormat.h"

namespace net {
namespace {

// Shifting makes the byte order independent of the host: 0x01020304 is written as 04 03 02 01.
template <class T>
void putLittleEndian(T value, unsigned char* out) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <class T>
T getLittleEndian(const unsigned char* in) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    // The cast restores the sign, so a seq of -9 comes back as -9.
    return static_cast<T>(value);
}

}  // namespace

void encodeFrameHeader(const FrameHeader& header, unsigned char* out) {
    putLittleEndian(header.magic, out);
    out[4] = header.kind;
    out[5] = header.flag;
    putLittleEndian(header.seq, out + 6);
    putLittleEndian(header.length, out + 14);
}

FrameHeader decodeFrameHeader(const unsigned char* in) {
    FrameHeader header;
    header.magic = getLittleEndian<std::uint32_t>(in);
    header.kind = in[4];
    header.flag = in[5];
    header.seq = getLittleEndian<std::int64_t>(in + 6);
    header.length = getLittleEndian<std::uint32_t>(in + 14);
    return header;
}

}  // namespace net
