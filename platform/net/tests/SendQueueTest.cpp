/*
 * Checks two behaviours of SendQueue: which packet sizes it admits, and how unwritten bytes are
 * reported after partial writes. The first test is a table whose rows each get a fresh queue, fill
 * it, consume some bytes and then ask admits(). The second drives one queue through push, gather
 * and consume until it is empty.
 */
#include "net/NetSettings.h"
#include "net/SendQueue.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net {
namespace {

SharedPacket packetOf(const std::string& bytes) {
    return boost::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
}

// Copies the text out of the buffers that gather() fills, so results can be compared by value. The
// array holds eight entries, enough for the two packets queued at most by its caller.
std::vector<std::string> unwritten(const SendQueue& queue) {
    boost::asio::const_buffer buffers[8];
    const std::size_t count = queue.gather(buffers, 8);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i)
        texts.emplace_back(static_cast<const char*>(buffers[i].data()), buffers[i].size());
    return texts;
}

TEST(SendQueueTest, LimitBoundsOnlyWhatWaitsBehindTheOldestPacket) {
    const std::size_t defaultLimit = NetSettings().m_nSendQueueBytes;
    struct Case {
        const char* why;
        std::size_t limit;
        std::vector<std::size_t> queued;
        std::size_t written;
        std::size_t size;
        bool admitted;
    };
    // Worked through for limit 100 and packets {30, 60}: the 30 is the oldest and is left out, so
    // 60 + 40 = 100 is admitted and 60 + 41 = 101 is not. After 30 bytes are written the 60
    // becomes the oldest, nothing waits, and 100 fits.
    const Case cases[] = {
        {"an empty queue takes the largest packet, though it exceeds the limit", defaultLimit, {}, 0,
         SendQueue::kLargestPacket, true},
        {"nothing larger than the largest packet is a frame", defaultLimit, {}, 0, SendQueue::kLargestPacket + 1,
         false},
        {"an empty queue takes the largest packet whatever the limit", 1, {}, 0, SendQueue::kLargestPacket, true},
        {"with nothing behind the packet being written, the largest packet waits there whatever the limit", 100,
         {30}, 0, SendQueue::kLargestPacket, true},
        {"behind the packet being written too, nothing larger than the largest packet", 100, {30}, 0,
         SendQueue::kLargestPacket + 1, false},
        {"the oldest packet does not count", 100, {30}, 0, 100, true},
        {"behind a waiting packet the limit holds for the largest too", defaultLimit, {30, 1}, 0,
         SendQueue::kLargestPacket, false},
        {"a waiting packet over the limit admits nothing more", 100, {30, 200}, 0, 1, false},
        {"the limit is inclusive", 100, {30, 60}, 0, 40, true},
        {"one byte over the limit", 100, {30, 60}, 0, 41, false},
        {"a partly written oldest packet still does not count", 100, {30, 60}, 10, 41, false},
        {"once the oldest is written the next is the oldest", 100, {30, 60}, 30, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SendQueue queue(c.limit);
        // The setup passes through the same admission rule, so a row can only list packets its
        // limit lets in.
        for (std::size_t size : c.queued) ASSERT_TRUE(queue.push(packetOf(std::string(size, 'p'))));
        queue.consume(c.written);
        EXPECT_EQ(queue.admits(c.size), c.admitted);
    }
}

TEST(SendQueueTest, WritesResumeWhereTheyStoppedAndARefusedPacketIsNotQueued) {
    SendQueue queue(2);
    ASSERT_TRUE(queue.push(packetOf("abc")));
    ASSERT_TRUE(queue.push(packetOf("de")));
    EXPECT_FALSE(queue.push(packetOf("x")));
    EXPECT_EQ(unwritten(queue), (std::vector<std::string>{"abc", "de"}));
    // Four bytes cover all of "abc" and the "d" of the next packet.
    queue.consume(4);
    EXPECT_EQ(unwritten(queue), std::vector<std::string>{"e"});
    EXPECT_TRUE(queue.push(packetOf("fg")));  // "e" is the oldest now: two bytes wait behind it
    queue.consume(3);
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace net
