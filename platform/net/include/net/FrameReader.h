#pragma once
#include "net/WireFormat.h"

#include <bson/bson.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace net {

// One received, checked frame; a heartbeat carries the empty document.
struct Frame {
    FrameHeader header;
    bson::BSONObj document;  // owned: it may outlive the reader
};

enum FrameStatus {
    FRAME_READY,
    FRAME_NEED_MORE,
    FRAME_BAD_MAGIC,
    FRAME_BAD_KIND,
    FRAME_TOO_LARGE,
    FRAME_BAD_PAYLOAD,
};

// The text a WARN line gives for a status.
const char* describeFrameStatus(FrameStatus status);

// Cuts a received byte stream into frames and checks each against the limits of the wire format.
// Bytes are received straight into the reader's buffer (prepare, then commit), and each payload
// is checked in place by the bson library once before its document is made. A frame larger than
// what is already here grows the buffer as its bytes arrive (at most 1 MiB ahead of them), so a
// peer that only announces a large frame cannot make the reader reserve it. After an error the
// reader gives that error for good. Not thread-safe: a reader belongs to one read loop.
class FrameReader {
public:
    // acceptedKinds: a bit mask of (1 << kind) for the kinds this receiver takes.
    FrameReader(std::uint32_t maxPayloadBytes, unsigned acceptedKinds);

    struct Space {
        unsigned char* data;
        std::size_t size;  // never 0
    };
    // Where the next receive may write. Call after next() gave FRAME_NEED_MORE.
    Space prepare();
    // Records that `received` bytes (at most the size prepare() gave) were written there.
    void commit(std::size_t received);

    // The next complete frame, FRAME_NEED_MORE, or the error that ends the stream.
    FrameStatus next(Frame& out);

private:
    FrameStatus fail(FrameStatus status);

    const std::uint32_t m_nMaxPayload;
    const unsigned m_nAcceptedKinds;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_nCapacity = 0;
    std::size_t m_nBegin = 0;  // first byte not yet handed out as a frame
    std::size_t m_nEnd = 0;    // one past the last received byte
    FrameStatus m_eError = FRAME_NEED_MORE;
};

}  // namespace net
