#include "net/SendQueue.h"

#include <algorithm>
#include <cassert>

namespace net {

bool SendQueue::admits(std::size_t size) const {
    if (size > kLargestPacket) return false;
    // With nothing waiting behind the packet being written, any frame may wait there, whatever
    // the limit: that write may be done already, its completion not yet seen.
    if (m_packets.size() <= 1) return true;
    return m_nWaitingBytes + size <= m_nLimit;
}

bool SendQueue::push(SharedPacket packet) {
    if (!admits(packet->size())) return false;
    if (!m_packets.empty()) m_nWaitingBytes += packet->size();
    m_packets.push_back(std::move(packet));
    return true;
}

std::size_t SendQueue::gather(boost::asio::const_buffer* buffers, std::size_t capacity) const {
    std::size_t count = 0;
    for (auto it = m_packets.begin(); it != m_packets.end() && count < capacity; ++it, ++count) {
        const std::size_t skip = count == 0 ? m_nFrontWritten : 0;
        buffers[count] = boost::asio::const_buffer((*it)->data() + skip, (*it)->size() - skip);
    }
    return count;
}

void SendQueue::consume(std::size_t written) {
    while (written > 0) {
        assert(!m_packets.empty());
        const std::size_t left = m_packets.front()->size() - m_nFrontWritten;
        const std::size_t used = std::min(left, written);
        written -= used;
        m_nFrontWritten += used;
        if (used < left) return;
        m_packets.pop_front();
        m_nFrontWritten = 0;
        if (!m_packets.empty()) m_nWaitingBytes -= m_packets.front()->size();  // now the oldest
    }
}

void SendQueue::clear() {
    m_packets.clear();
    m_nFrontWritten = 0;
    m_nWaitingBytes = 0;
}

}  // namespace net
