// libFuzzer target: arbitrary bytes as a received stream, cut into pieces of varying size, through
// the frame reader of a server and of a client. Any crash or sanitizer report is a finding.
#include "net/FrameReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

void readStream(const std::uint8_t* data, std::size_t size, unsigned kinds, std::size_t step) {
    net::FrameReader reader(1u << 20, kinds);
    std::size_t at = 0;
    while (true) {
        net::Frame frame;
        net::FrameStatus status;
        while ((status = reader.next(frame)) == net::FRAME_READY) {
            // Walk the document so that a bad one reaching this far is seen by the sanitizer.
            for (bson::BSONObjIterator it(frame.document); it.more();) it.next().toString();
        }
        if (status != net::FRAME_NEED_MORE || at == size) return;
        const net::FrameReader::Space space = reader.prepare();
        const std::size_t n = std::min({step, space.size, size - at});
        std::memcpy(space.data, data + at, n);
        reader.commit(n);
        at += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the piece size; the rest is the stream.
    const std::size_t step = 1 + data[0] % 64;
    readStream(data + 1, size - 1, (1u << net::FRAME_REQUEST) | (1u << net::FRAME_HEARTBEAT), step);
    readStream(data + 1, size - 1, (1u << net::FRAME_REPLY) | (1u << net::FRAME_PUSH), size);
    return 0;
}
