#pragma once
#include "bson/BSONObj.h"

#include <string_view>

namespace bson {

// The document of a JSON object text, read with libbson's JSON reader: strict JSON in UTF-8 plus
// extended JSON such as {"$numberLong": "5"}; integers that fit int32 become int32, larger ones
// int64. The empty text gives the empty document. Anything but exactly one JSON object (another
// value, a second object, a syntax error, bytes that are not UTF-8, nesting past the reader's
// limit of 98 levels) raises bson::assertion 16619 with the reason.
BSONObj fromjson(std::string_view text);

}  // namespace bson
