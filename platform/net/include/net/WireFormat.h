#pragma once
// The wire format of every RPC connection, complete enough to write a client in another language.
//
// A connection is a TCP byte stream of frames. Each frame is an 18-byte header followed by its
// payload; all integers are little-endian:
//
//   offset  size  field
//   0       4     magic   0x31435052 (the bytes 'R' 'P' 'C' '1')
//   4       1     kind    1 request, 2 heartbeat, 3 reply, 4 push
//   5       1     flag    a byte the sender chooses (see below)
//   6       8     seq     signed 64-bit sequence number
//   14      4     length  payload size in bytes (unsigned)
//   18      ...   payload `length` bytes
//
// Payloads:
//   request (client to server)   a BSON document {"method": <string>, "params": <document>}; the
//                                client picks seq (any value; replies echo it).
//   heartbeat (client to server) no payload (length 0); it only keeps an idle connection open.
//   reply (server to client)     a BSON document {"status": <int32>, "params": <document>}, seq of
//                                the request it answers; status 0 success, 1 error. An error
//                                raised by the server itself carries {"error": <string>} in params
//                                (a utils::KDError adds {"code": <int32>}).
//   push (server to client)      a BSON document {"method": <string>, "params": <document>}, seq 0.
//
// Flags: the server records the flag of the latest request as the connection's mode and the
// quote server and gateways copy modes 2 and 4 into their reply flags; pushes carry flag 1. The
// layer gives flags no other meaning.
//
// Limits (each closes the offending connection only, with a WARN line; the server sends nothing):
//   - a magic other than the one above, or a kind the receiver does not take (a server takes 1
//     and 2, a client 3 and 4);
//   - a length above the receiver's maximum frame payload (64 MiB unless configured);
//   - a payload that is not one well-formed BSON document of exactly `length` bytes, or whose
//     documents and arrays nest more than 100 levels inside it; a heartbeat with a payload;
//   - no bytes at all for longer than the server's idle time (300 s unless configured; clients
//     send heartbeats to stay);
//   - more unsent bytes waiting behind the frame being written to a reader than the send-queue
//     limit (a reader that keeps up never meets it; a frame up to the largest document always
//     goes out when nothing waits behind the frame being written).
#include <cstddef>
#include <cstdint>

namespace net {

constexpr std::uint32_t kFrameMagic = 0x31435052u;
constexpr std::size_t kFrameHeaderSize = 18;

enum FrameKind : std::uint8_t {
    FRAME_REQUEST = 1,
    FRAME_HEARTBEAT = 2,
    FRAME_REPLY = 3,
    FRAME_PUSH = 4,
};

struct FrameHeader {
    std::uint32_t magic = kFrameMagic;
    std::uint8_t kind = 0;
    std::uint8_t flag = 0;
    std::int64_t seq = 0;
    std::uint32_t length = 0;
};

// Writes the header into the first kFrameHeaderSize bytes of `out`.
void encodeFrameHeader(const FrameHeader& header, unsigned char* out);

// Reads a header from the first kFrameHeaderSize bytes of `in`; checks nothing.
FrameHeader decodeFrameHeader(const unsigned char* in);

}  // namespace net
