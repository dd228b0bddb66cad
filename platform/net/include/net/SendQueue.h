#pragma once
#include "net/WireFormat.h"

#include <bson/BSONTypes.h>

#include <boost/asio/buffer.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <deque>
#include <vector>

namespace net {

// A queued packet; taken over from its sender, so the bytes are never copied.
typedef boost::shared_ptr<const std::vector<unsigned char>> SharedPacket;

// The unsent packets of one connection, oldest first; the oldest may be partly written. The
// limit bounds the bytes that wait behind the oldest packet, except that a queue with nothing
// waiting behind its oldest takes one packet up to the largest frame whatever the limit (which is
// below the largest document plus its header): every valid reply can go out, and a reader that
// stops reading holds at most the packet being written, one more frame and the limit. Not
// thread-safe: its connection calls it under its lock.
class SendQueue {
public:
    // A frame header and the largest document.
    static constexpr std::size_t kLargestPacket = kFrameHeaderSize + static_cast<std::size_t>(bson::kMaxObjectSize);

    explicit SendQueue(std::size_t limitBytes) : m_nLimit(limitBytes) {}
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    bool empty() const { return m_packets.empty(); }

    // Whether a packet of `size` bytes may join the queue now.
    bool admits(std::size_t size) const;
    // Queues the packet when admits() takes it; false, and nothing queued, otherwise.
    bool push(SharedPacket packet);

    // Points up to `capacity` buffers at the unwritten bytes, oldest first; returns how many.
    std::size_t gather(boost::asio::const_buffer* buffers, std::size_t capacity) const;
    // Records that the first `written` unwritten bytes went out (at most what gather gave) and
    // lets go of the packets they complete.
    void consume(std::size_t written);

    void clear();

private:
    const std::size_t m_nLimit;
    std::deque<SharedPacket> m_packets;
    std::size_t m_nFrontWritten = 0;  // bytes of the oldest packet already written
    std::size_t m_nWaitingBytes = 0;  // bytes of the packets behind the oldest
};

}  // namespace net
