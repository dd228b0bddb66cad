#pragma once
// Builders of raw wire bytes for the tests: frames, documents and damaged variants of both.
#include "net/WireFormat.h"

#include <bson/bson.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace net {
namespace test {

typedef std::vector<unsigned char> Bytes;

// The bytes of a document.
Bytes bytesOf(const bson::BSONObj& document);

// A BSON document {"method": method, "params": {"n": n}}.
Bytes requestDocument(const std::string& method, int n);

// A valid document of exactly `size` bytes (at least 13): one binary field of padding.
Bytes sizedDocument(std::size_t size);

// A document of `depth` levels, the outermost counting as 1 (so depth - 1 nested inside it).
Bytes nestedDocument(int depth);

// The header for `payload` followed by the payload.
Bytes frame(std::uint8_t kind, std::int64_t seq, const Bytes& payload, std::uint8_t flag = 0);

// The frame with its header's payload length replaced.
Bytes withLength(Bytes frameBytes, std::uint32_t length);

void append(Bytes& to, const Bytes& more);

}  // namespace test
}  // namespace net
