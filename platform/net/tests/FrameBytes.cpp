/*
 * Builds the raw bytes that the frame tests feed to a reader, in layers: document builders make a
 * payload, frame() puts an encoded header before it, and withLength() rewrites that header alone.
 * The results are plain byte vectors, so a test can damage single bytes afterwards.
 */
#include "FrameBytes.h"

#include <bson/bson.hpp>

#include <cstring>

namespace net {
namespace test {

Bytes bytesOf(const bson::BSONObj& document) {
    const unsigned char* data = reinterpret_cast<const unsigned char*>(document.objdata());
    return Bytes(data, data + document.objsize());
}

Bytes requestDocument(const std::string& method, int n) {
    bson::BSONObjBuilder builder;
    builder.append("method", method);
    {
        // The block ends the nested builder, which closes "params" before the outer document is
        // finished.
        bson::BSONObjBuilder params(builder.subobjStart("params"));
        params.append("n", n);
    }
    return bytesOf(builder.obj());
}

Bytes sizedDocument(std::size_t size) {
    bson::BSONObjBuilder builder;
    // The 13 bytes around the padding: length 4, type 1, name with its zero 2, binary length 4,
    // subtype 1, terminator 1. A smaller size would wrap around.
    const Bytes padding(size - 13, 0x5A);
    builder.appendBinData("b", static_cast<int>(padding.size()), bson::BinDataGeneral, padding.data());
    return bytesOf(builder.obj());
}

Bytes nestedDocument(int depth) {
    // Level i: int32 length, type 0x03, key "a", the next level, terminator; the innermost is {}.
    const std::size_t size = 5 + static_cast<std::size_t>(depth - 1) * 8;
    // For depth 3 this is 21 bytes: levels start at 0, 7 and 14 with lengths 21, 13 and 5. depth
    // must be at least 1.
    Bytes bytes(size, 0);
    std::size_t at = 0;
    for (int level = 0; level < depth - 1; ++level) {
        const std::uint32_t length = static_cast<std::uint32_t>(size - static_cast<std::size_t>(level) * 8);
        std::memcpy(&bytes[at], &length, 4);
        bytes[at + 4] = 0x03;
        bytes[at + 5] = 'a';
        at += 7;
    }
    const std::uint32_t empty = 5;
    std::memcpy(&bytes[at], &empty, 4);
    return bytes;  // the terminators are the zeros left at the end
}

Bytes frame(std::uint8_t kind, std::int64_t seq, const Bytes& payload, std::uint8_t flag) {
    FrameHeader header;
    header.kind = kind;
    header.flag = flag;
    header.seq = seq;
    header.length = static_cast<std::uint32_t>(payload.size());
    Bytes bytes(kFrameHeaderSize);
    encodeFrameHeader(header, bytes.data());
    append(bytes, payload);
    return bytes;
}

// Works on its own copy and leaves the payload as it is, so header and payload may disagree.
Bytes withLength(Bytes frameBytes, std::uint32_t length) {
    FrameHeader header = decodeFrameHeader(frameBytes.data());
    header.length = length;
    encodeFrameHeader(header, frameBytes.data());
    return frameBytes;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace test
}  // namespace net
