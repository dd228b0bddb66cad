#include "net/FrameReader.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace net {
namespace {

// Small frames share buffers of this size.
constexpr std::size_t kBufferBytes = 16 * 1024;
// A larger frame gets a buffer of its full size up to this much at once; beyond it the buffer
// doubles with what has arrived.
constexpr std::size_t kUpfrontBytes = 1024 * 1024;
// Fewer free bytes than this at the end of the buffer move the pending bytes to its start.
constexpr std::size_t kMinReceiveBytes = 2048;

// The payload as an owned document; false when it is not exactly one sound document of `length`
// bytes (the bson library checks structure and nesting without recursion).
bool readDocument(const unsigned char* payload, std::uint32_t length, bson::BSONObj& out) {
    try {
        const bson::BSONObj borrowed = bson::BSONObj::borrow(payload, length);
        if (static_cast<std::uint32_t>(borrowed.objsize()) != length) return false;
        out = borrowed.getOwned();
        return true;
    } catch (const bson::assertion&) {
        return false;
    }
}

}  // namespace

const char* describeFrameStatus(FrameStatus status) {
    switch (status) {
        case FRAME_READY: return "frame ready";
        case FRAME_NEED_MORE: return "incomplete frame";
        case FRAME_BAD_MAGIC: return "bad magic";
        case FRAME_BAD_KIND: return "unexpected frame kind";
        case FRAME_TOO_LARGE: return "frame too large";
        case FRAME_BAD_PAYLOAD: return "invalid document";
    }
    return "unknown frame status";
}

FrameReader::FrameReader(std::uint32_t maxPayloadBytes, unsigned acceptedKinds)
    : m_nMaxPayload(maxPayloadBytes), m_nAcceptedKinds(acceptedKinds) {}

FrameReader::Space FrameReader::prepare() {
    const std::size_t pending = m_nEnd - m_nBegin;
    // Bytes the frame under way needs in one buffer; 0 while its header is incomplete. next()
    // has checked that header, so its length is within the limit.
    std::size_t frameBytes = 0;
    if (pending >= kFrameHeaderSize) frameBytes = kFrameHeaderSize + decodeFrameHeader(m_buffer.get() + m_nBegin).length;

    const bool fitsHere = frameBytes ? m_nCapacity - m_nBegin >= frameBytes && m_nEnd < m_nCapacity
                                     : m_nCapacity - m_nEnd >= kMinReceiveBytes;
    if (!fitsHere) {
        std::size_t wanted = kBufferBytes;
        if (frameBytes) wanted = std::max(wanted, std::min(frameBytes, std::max(kUpfrontBytes, 2 * pending)));
        if (m_nCapacity >= wanted) {
            std::memmove(m_buffer.get(), m_buffer.get() + m_nBegin, pending);
        } else {
            std::unique_ptr<unsigned char[]> grown(new unsigned char[wanted]);  // receives overwrite it
            if (pending) std::memcpy(grown.get(), m_buffer.get() + m_nBegin, pending);
            m_buffer = std::move(grown);
            m_nCapacity = wanted;
        }
        m_nBegin = 0;
        m_nEnd = pending;
    }
    assert(m_nEnd < m_nCapacity);
    return Space{m_buffer.get() + m_nEnd, m_nCapacity - m_nEnd};
}

void FrameReader::commit(std::size_t received) {
    assert(received <= m_nCapacity - m_nEnd);
    m_nEnd += received;
}

FrameStatus FrameReader::fail(FrameStatus status) {
    m_eError = status;
    return status;
}

FrameStatus FrameReader::next(Frame& out) {
    if (m_eError != FRAME_NEED_MORE) return m_eError;
    const std::size_t pending = m_nEnd - m_nBegin;
    if (pending < kFrameHeaderSize) return FRAME_NEED_MORE;
    const unsigned char* start = m_buffer.get() + m_nBegin;
    const FrameHeader header = decodeFrameHeader(start);
    if (header.magic != kFrameMagic) return fail(FRAME_BAD_MAGIC);
    if (header.kind >= 32 || !(m_nAcceptedKinds & (1u << header.kind))) return fail(FRAME_BAD_KIND);
    if (header.length > m_nMaxPayload) return fail(FRAME_TOO_LARGE);
    if (pending - kFrameHeaderSize < header.length) return FRAME_NEED_MORE;

    bson::BSONObj document;
    const bool valid = header.kind == FRAME_HEARTBEAT ? header.length == 0
                                                      : readDocument(start + kFrameHeaderSize, header.length, document);
    if (!valid) return fail(FRAME_BAD_PAYLOAD);
    out.header = header;
    out.document = document;
    m_nBegin += kFrameHeaderSize + header.length;
    if (m_nBegin == m_nEnd) m_nBegin = m_nEnd = 0;  // nothing pending: receive at the start again
    return FRAME_READY;
}

}  // namespace net
