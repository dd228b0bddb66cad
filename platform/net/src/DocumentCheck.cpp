#include "DocumentCheck.h"

#include "net/WireFormat.h"

#include <bson/bson.h>

#include <cstdint>
#include <cstring>

namespace net {
namespace {

// Walks every element with an explicit stack of iterators; false when the nesting is too deep or
// an element is malformed.
bool nestingWithinLimit(const bson_t& document) {
    struct Level {  // libbson's iterator is over-aligned, so it needs a wrapper to be an array element
        bson_iter_t iter;
    };
    Level stack[kMaxNestingDepth];
    int top = 0;
    if (!bson_iter_init(&stack[0].iter, &document)) return false;
    while (top >= 0) {
        bson_iter_t& iter = stack[top].iter;
        if (!bson_iter_next(&iter)) {
            if (iter.err_off != 0) return false;
            --top;
            continue;
        }
        const bson_type_t type = bson_iter_type(&iter);
        if (type != BSON_TYPE_DOCUMENT && type != BSON_TYPE_ARRAY && type != BSON_TYPE_CODEWSCOPE) continue;
        if (top + 1 >= kMaxNestingDepth) return false;
        bson_iter_t& child = stack[top + 1].iter;
        if (type == BSON_TYPE_CODEWSCOPE) {
            std::uint32_t codeLength = 0;
            std::uint32_t scopeLength = 0;
            const std::uint8_t* scope = nullptr;
            bson_iter_codewscope(&iter, &codeLength, &scopeLength, &scope);
            if (!scope || !bson_iter_init_from_data(&child, scope, scopeLength)) return false;
        } else if (!bson_iter_recurse(&iter, &child)) {
            return false;
        }
        ++top;
    }
    return true;
}

}  // namespace

bool isWellFormedDocument(const unsigned char* data, std::size_t size) {
    if (size < 5 || size > INT32_MAX) return false;
    std::int32_t declared = 0;
    std::memcpy(&declared, data, sizeof declared);  // BSON lengths are little-endian, as is the host
    if (static_cast<std::size_t>(declared) != size) return false;
    bson_t document;
    if (!bson_init_static(&document, data, size)) return false;
    if (!nestingWithinLimit(document)) return false;
    std::size_t errorOffset = 0;
    return bson_validate(&document, BSON_VALIDATE_NONE, &errorOffset);
}

}  // namespace net
