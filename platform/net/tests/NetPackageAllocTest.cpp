/*
 * Checks that a BSON document built through a NetPackageAlloc becomes the payload of a frame
 * inside the caller's own vector. The order matters: the allocator is set on the vector, a
 * BSONObjBuilder writes through it, done() finishes the document, and makeRequest then completes
 * the frame header. The other tests leave out a step or pass a kind that is refused, and expect a
 * KDError.
 */
#include "FrameBytes.h"
#include "net/NetError.h"
#include "net/NetPackageAlloc.h"
#include "net/WireFormat.h"
#include "utils/KDError.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(NetPackageAllocTest, DocumentIsBuiltInPlaceBehindTheHeader) {
    std::vector<unsigned char> packet;
    NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder builder(alloc, 512);
    builder.append("status", 0);
    builder.append("text", std::string(4000, 't'));  // past the first 512 bytes
    const bson::BSONObj document = builder.done();
    // The expected bytes are copied before makeRequest runs, so the comparison does not rest on
    // the buffer that call returns.
    const test::Bytes expected = test::bytesOf(document.getOwned());

    std::vector<unsigned char>& bytes = alloc.makeRequest(77, FRAME_REPLY, nullptr, 2);
    // Equal addresses show that the packet is the caller's vector and not a second buffer.
    EXPECT_EQ(&bytes, &packet);
    ASSERT_EQ(bytes.size(), kFrameHeaderSize + expected.size());
    const FrameHeader header = decodeFrameHeader(bytes.data());
    EXPECT_EQ(header.magic, kFrameMagic);
    EXPECT_EQ(header.kind, FRAME_REPLY);
    EXPECT_EQ(header.flag, 2);
    EXPECT_EQ(header.seq, 77);
    EXPECT_EQ(header.length, expected.size());
    EXPECT_EQ(test::Bytes(bytes.begin() + kFrameHeaderSize, bytes.end()), expected);
}

TEST(NetPackageAllocTest, MakeRequestRefusesWhatIsNotAPacket) {
    struct Case {
        const char* name;
        bool buildDocument;
        int kind;
    };
    // Each row has one cause of refusal: the first has a valid kind but no document, the others a
    // finished document but a kind that makeRequest does not accept.
    const Case cases[] = {
        {"no document", false, FRAME_REPLY},
        {"heartbeat kind", true, FRAME_HEARTBEAT},
        {"unknown kind", true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> packet;
        NetPackageAlloc alloc(packet);
        if (c.buildDocument) {
            bson::BSONObjBuilder builder(alloc, 512);
            builder.append("a", 1);
            builder.done();
        }
        try {
            alloc.makeRequest(1, c.kind, nullptr, 0);
            ADD_FAILURE() << "no error";
        } catch (const utils::KDError& error) {
            EXPECT_EQ(error.errorID(), NET_BAD_PACKET);
        }
    }
}

TEST(NetPackageAllocTest, UnfinishedDocumentIsRefused) {
    std::vector<unsigned char> packet;
    NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder builder(alloc, 512);
    builder.append("a", 1);
    // Neither done() nor obj() has run on the builder, so the document is still open.
    EXPECT_THROW(alloc.makeRequest(1, FRAME_PUSH, nullptr, 1), utils::KDError);
}

}  // namespace
}  // namespace net
