#pragma once
#include <bson/bson.hpp>

#include <string>

namespace bsontest {

// The bytes of a document, to damage on purpose.
inline std::string bytesOf(const bson::BSONObj& obj) { return std::string(obj.objdata(), obj.objsize()); }

// Overwrites the int32 at offset (little-endian).
inline void putInt32(std::string& bytes, std::size_t offset, int value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(static_cast<unsigned>(value) >> (8 * i));
}

}  // namespace bsontest
