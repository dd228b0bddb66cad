/*
 * Drives FrameReader with hand-built byte streams and checks which frames come out and which
 * status ends the stream. feed() plays the socket: it drains the ready frames, then copies the
 * next piece into the space the reader offers. The tests cover splitting, malformed frames,
 * limits, deep nesting and buffer growth.
 */
#include "net/FrameReader.h"

#include "FrameBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace net {
namespace {

using test::Bytes;

// Bit number equals frame kind. FRAME_REPLY is left out, so a reply counts as a bad kind here.
constexpr unsigned kServerKinds = (1u << FRAME_REQUEST) | (1u << FRAME_HEARTBEAT);
constexpr std::uint32_t kMaxPayload = 4096;

// last is the status that stopped the feed; FRAME_NEED_MORE means the whole stream was consumed
// without an error.
struct Outcome {
    std::vector<Frame> frames;
    FrameStatus last = FRAME_NEED_MORE;
};

// Feeds the stream in pieces of at most `step` bytes, as a socket might deliver it.
Outcome feed(FrameReader& reader, const Bytes& stream, std::size_t step) {
    Outcome outcome;
    std::size_t at = 0;
    while (true) {
        Frame frame;
        while ((outcome.last = reader.next(frame)) == FRAME_READY) outcome.frames.push_back(frame);
        // Tested after draining, so frames completed by the final piece are still collected before
        // the feed ends.
        if (outcome.last != FRAME_NEED_MORE || at == stream.size()) return outcome;
        const FrameReader::Space space = reader.prepare();
        // The reader may offer less room than a step, and the rest then goes into the next round.
        // An offer of zero bytes would keep this loop running forever.
        const std::size_t n = std::min({step, space.size, stream.size() - at});
        std::memcpy(space.data, stream.data() + at, n);
        reader.commit(n);
        at += n;
    }
}

Bytes payloadOf(const Frame& frame) { return test::bytesOf(frame.document); }

TEST(FrameReaderTest, FramesSurviveAnySplitOfTheStream) {
    const Bytes first = test::requestDocument("alpha", 1);
    const Bytes second = test::requestDocument("beta", 2);
    Bytes stream = test::frame(FRAME_REQUEST, 7, first, 2);
    test::append(stream, test::frame(FRAME_HEARTBEAT, 0, {}));
    // The negative seq checks that the sign survives the wire.
    test::append(stream, test::frame(FRAME_REQUEST, -9, second));
    // One byte at a time cuts at every position, 5 cuts inside the header, 19 is a header plus one
    // payload byte, and the last step delivers all three frames at once.
    for (std::size_t step : {std::size_t(1), std::size_t(5), std::size_t(19), stream.size()}) {
        SCOPED_TRACE(step);
        FrameReader reader(kMaxPayload, kServerKinds);
        const Outcome outcome = feed(reader, stream, step);
        EXPECT_EQ(outcome.last, FRAME_NEED_MORE);
        ASSERT_EQ(outcome.frames.size(), 3u);
        EXPECT_EQ(outcome.frames[0].header.seq, 7);
        EXPECT_EQ(outcome.frames[0].header.flag, 2);
        EXPECT_EQ(payloadOf(outcome.frames[0]), first);
        EXPECT_EQ(outcome.frames[1].header.kind, FRAME_HEARTBEAT);
        EXPECT_TRUE(outcome.frames[1].document.isEmpty());
        EXPECT_EQ(outcome.frames[2].header.seq, -9);
        EXPECT_EQ(payloadOf(outcome.frames[2]), second);
    }
}

struct BadStream {
    const char* name;
    Bytes bytes;
    FrameStatus expected;
};

std::vector<BadStream> badStreams() {
    const Bytes document = test::requestDocument("m", 1);
    Bytes badMagic = test::frame(FRAME_REQUEST, 1, document);
    // Flipping every bit guarantees a different byte, whatever the magic is.
    badMagic[0] ^= 0xFF;
    Bytes shortDocument = test::frame(FRAME_REQUEST, 1, document);
    // This is the low byte of the document's own length. The document has 39 bytes, so it now
    // claims 38 and no borrow into the next byte is needed.
    shortDocument[kFrameHeaderSize] -= 1;  // the document claims one byte less than the frame
    Bytes noTerminator = test::frame(FRAME_REQUEST, 1, document);
    noTerminator.back() = 1;
    // Only a header, announcing 4097 bytes. A reader that waited for them would end with
    // FRAME_NEED_MORE, because the frame appended after it is far shorter.
    Bytes oversizedHeaderOnly = test::withLength(test::frame(FRAME_REQUEST, 1, {}), kMaxPayload + 1);
    // Kind 200 also lies beyond the bits of the accepted-kinds mask, so it cannot be tested by a
    // plain shift.
    return {
        {"bad magic", badMagic, FRAME_BAD_MAGIC},
        {"reply kind sent to a server", test::frame(FRAME_REPLY, 1, document), FRAME_BAD_KIND},
        {"kind 0", test::frame(0, 1, document), FRAME_BAD_KIND},
        {"kind 200", test::frame(200, 1, document), FRAME_BAD_KIND},
        // Refused from the header alone, before any payload byte is waited for.
        {"payload above the maximum", oversizedHeaderOnly, FRAME_TOO_LARGE},
        {"empty request payload", test::frame(FRAME_REQUEST, 1, {}), FRAME_BAD_PAYLOAD},
        {"document shorter than the frame", shortDocument, FRAME_BAD_PAYLOAD},
        {"document without terminator", noTerminator, FRAME_BAD_PAYLOAD},
        {"garbage payload", test::frame(FRAME_REQUEST, 1, Bytes(64, 0xAB)), FRAME_BAD_PAYLOAD},
        {"heartbeat with a payload", test::frame(FRAME_HEARTBEAT, 0, document), FRAME_BAD_PAYLOAD},
        {"nesting one level too deep", test::frame(FRAME_REQUEST, 1, test::nestedDocument(bson::kMaxNestingDepth + 2)),
         FRAME_BAD_PAYLOAD},
    };
}

TEST(FrameReaderTest, BadFramesEndTheStreamForGood) {
    for (const BadStream& bad : badStreams()) {
        SCOPED_TRACE(bad.name);
        FrameReader reader(kMaxPayload, kServerKinds);
        Bytes stream = test::frame(FRAME_REQUEST, 5, test::requestDocument("good", 5));
        test::append(stream, bad.bytes);
        // A valid frame behind the bad one shows that the reader does not search for a new start.
        test::append(stream, test::frame(FRAME_REQUEST, 6, test::requestDocument("after", 6)));
        const Outcome outcome = feed(reader, stream, 7);
        EXPECT_EQ(outcome.last, bad.expected);
        ASSERT_EQ(outcome.frames.size(), 1u);  // the good frame before, nothing after
        EXPECT_EQ(outcome.frames[0].header.seq, 5);
        Frame frame;
        // The error is sticky: asking again gives the same status, not FRAME_NEED_MORE or a later
        // frame.
        EXPECT_EQ(reader.next(frame), bad.expected);
    }
}

TEST(FrameReaderTest, EachLimitIsInclusive) {
    struct Case {
        const char* name;
        Bytes payload;
        FrameStatus expected;
    };
    // The outermost level is not counted as nesting, hence the + 1. That document takes 5 + 8 *
    // kMaxNestingDepth bytes, so it fits kMaxPayload only up to a maximum depth of 511; beyond
    // that the size limit would answer first.
    const Case cases[] = {
        {"payload of exactly the maximum", test::sizedDocument(kMaxPayload), FRAME_NEED_MORE},
        {"payload one byte above the maximum", test::sizedDocument(kMaxPayload + 1), FRAME_TOO_LARGE},
        {"nesting of exactly the maximum depth", test::nestedDocument(bson::kMaxNestingDepth + 1), FRAME_NEED_MORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader(kMaxPayload, kServerKinds);
        const Outcome outcome = feed(reader, test::frame(FRAME_REQUEST, 1, c.payload), 1000);
        EXPECT_EQ(outcome.last, c.expected);
        EXPECT_EQ(outcome.frames.size(), c.expected == FRAME_NEED_MORE ? 1u : 0u);
    }
}

TEST(FrameReaderTest, VeryDeepDocumentIsRefusedWithoutRecursion) {
    // Deep enough that validating it recursively would overflow the stack.
    FrameReader reader(64u << 20, kServerKinds);
    // 500000 levels take 3999997 bytes, well below the 64 MiB limit, so the refusal comes from the
    // nesting and not from the size.
    const Outcome outcome = feed(reader, test::frame(FRAME_REQUEST, 1, test::nestedDocument(500000)), 1 << 20);
    EXPECT_EQ(outcome.last, FRAME_BAD_PAYLOAD);
}

TEST(FrameReaderTest, LargeFrameArrivesWholeWhileItsBufferGrows) {
    // 5 MiB in pieces of at most 64 KiB needs more than 80 commits. Comparing the payload byte for
    // byte catches data lost or shifted when the buffer grows, and the small second frame checks
    // the bytes that follow.
    const Bytes large = test::sizedDocument(5u << 20);
    Bytes stream = test::frame(FRAME_REQUEST, 1, large);
    test::append(stream, test::frame(FRAME_REQUEST, 2, test::requestDocument("after", 2)));
    FrameReader reader(64u << 20, kServerKinds);
    const Outcome outcome = feed(reader, stream, 64 * 1024);
    EXPECT_EQ(outcome.last, FRAME_NEED_MORE);
    ASSERT_EQ(outcome.frames.size(), 2u);
    EXPECT_EQ(payloadOf(outcome.frames[0]), large);
    EXPECT_EQ(outcome.frames[1].header.seq, 2);
}

TEST(FrameReaderTest, AnnouncedLargeFrameDoesNotReserveItsWholeSize) {
    FrameReader reader(64u << 20, kServerKinds);
    // Exactly the limit, so the header is accepted and the reader waits for a payload that does
    // not come.
    const Bytes header = test::withLength(test::frame(FRAME_REQUEST, 1, {}), 64u << 20);
    const Outcome outcome = feed(reader, header, header.size());
    EXPECT_EQ(outcome.last, FRAME_NEED_MORE);
    // Room has to grow with the bytes received: after a bare header the next space offered stays
    // within 2 MiB, not the 64 MiB announced.
    EXPECT_LE(reader.prepare().size, std::size_t(2) << 20);
}

}  // namespace
}  // namespace net
