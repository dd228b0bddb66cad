#pragma once
#include <cstddef>

namespace net {

// True when the bytes are exactly one well-formed BSON document whose documents, arrays and
// code scopes nest at most kMaxNestingDepth deep. The depth is checked first, without recursion,
// because libbson's own validation recurses once per level and a deep enough document from a
// peer would overflow the stack.
bool isWellFormedDocument(const unsigned char* data, std::size_t size);

}  // namespace net
