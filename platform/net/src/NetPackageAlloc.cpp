/*
 * Lets a BSON builder write straight into a packet vector, behind room kept for the frame header,
 * so that framing needs no second buffer. The builder obtains and grows its memory here; once it
 * has finished the document, makeRequest checks it, trims the vector to it and fills in the
 * header.
 */
#include "net/NetPackageAlloc.h"

#include "net/NetError.h"
#include "net/WireFormat.h"
#include "utils/KDError.h"

#include <cstdint>
#include <cstring>

namespace net {

NetPackageAlloc::NetPackageAlloc(std::vector<unsigned char>& packet) : m_packet(packet) {}

void* NetPackageAlloc::allocate(std::size_t size) {
    m_packet.resize(kFrameHeaderSize + size);
    return m_packet.data() + kFrameHeaderSize;
}

// The old pointer can be ignored because resize keeps the bytes already written; the vector may
// move, so the builder must go on with the returned address.
void* NetPackageAlloc::reallocate(void*, std::size_t size) { return allocate(size); }

void NetPackageAlloc::free(void*) {}

std::vector<unsigned char>& NetPackageAlloc::makeRequest(long long seq, int kind,
                                                         const boost::shared_ptr<NetConnection>&, unsigned char flag) {
    if (kind != FRAME_REQUEST && kind != FRAME_REPLY && kind != FRAME_PUSH)
        throw utils::KDError(NET_BAD_PACKET, "packet kind " + std::to_string(kind) + " is not 1, 3 or 4");
    std::int32_t documentSize = 0;
    if (m_packet.size() >= kFrameHeaderSize + 5)
        std::memcpy(&documentSize, m_packet.data() + kFrameHeaderSize, sizeof documentSize);  // little-endian host
    // An empty BSON document takes 5 bytes: a 4-byte length and a closing zero. Testing for less
    // than 5 first also rejects a negative length before the cast would make it huge.
    if (documentSize < 5 || kFrameHeaderSize + static_cast<std::size_t>(documentSize) > m_packet.size() ||
        m_packet[kFrameHeaderSize + static_cast<std::size_t>(documentSize) - 1] != 0)
        throw utils::KDError(NET_BAD_PACKET, "no finished document to make a packet of");
    // Drops the spare room the builder had reserved, so the packet ends with the document.
    m_packet.resize(kFrameHeaderSize + static_cast<std::size_t>(documentSize));
    FrameHeader header;
    header.kind = static_cast<std::uint8_t>(kind);
    header.flag = flag;
    header.seq = seq;
    header.length = static_cast<std::uint32_t>(documentSize);
    encodeFrameHeader(header, m_packet.data());
    return m_packet;
}

}  // namespace net
