#pragma once
#include "bson/BSONObj.h"

#include <string_view>

namespace bson {

// The document of a JSON object text, read with libbson's JSON reader (extended JSON such as
// {"$numberLong": "5"} is understood; integers that fit int32 become int32, larger ones int64).
// The empty text gives the empty document. A text that is not one JSON object, or nests deeper
// than kMaxNestingDepth, raises bson::assertion 16619 with libbson's reason.
BSONObj fromjson(std::string_view text);

}  // namespace bson
