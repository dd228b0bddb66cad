#pragma once
#include <cstddef>

namespace bson {

// Raises bson::assertion 10334 ("Invalid BSONObj size: ...") unless the bytes at data, of which
// at most bufferSize may be read, start with one sound document no deeper than
// kMaxNestingDepth. Returns the document's size.
int checkDocument(const char* data, std::size_t bufferSize);

}  // namespace bson
