#pragma once
#include "bson/BSONTypes.h"

#include <cstddef>
#include <string>

namespace bson {

// The compact relaxed extended JSON of BSONObj::jsonString, written from the bytes of a checked
// document.
void appendJsonDocument(std::string& out, const char* document, bool asArray);
void appendJsonValue(std::string& out, BSONType type, const char* value);
// A quoted JSON string of the bytes: quote, backslash and control bytes are escaped, every
// other byte is kept as it is.
void appendJsonString(std::string& out, const char* bytes, std::size_t size);

}  // namespace bson
