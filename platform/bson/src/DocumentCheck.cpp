#include "DocumentCheck.h"

#include "Bytes.h"
#include "bson/Assertion.h"
#include "bson/BSONTypes.h"

#include <bson/bson.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace bson {
namespace {

[[noreturn]] void invalid(long long size, const std::string& reason) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(size));
    throw assertion(kInvalidObject, "Invalid BSONObj size: " + std::to_string(size) + " (0x" + hex + "), " + reason);
}

// Steps libbson's iterator over every element of every nested document, array and code scope:
// the iterator checks each element's type, name and length against its document. An explicit
// stack of iterators keeps a deep document from exhausting the stack (bson_validate recurses
// once per level), and unlike bson_validate the walk accepts names that are not UTF-8, as it
// accepts such texts, so documents holding GBK read back as they were built. Returns the offset
// of a malformed element, or -1 when the walk is clean; sets tooDeep when it stopped on depth.
long long walkWithoutRecursion(const bson_t& document, bool& tooDeep) {
    struct Level {  // bson_iter_t is over-aligned; the wrapper lets it be an array element
        bson_iter_t iter;
        std::size_t base;  // offset of this level's document within the whole
    };
    Level stack[kMaxNestingDepth + 1];
    int top = 0;
    if (!bson_iter_init(&stack[0].iter, &document)) return 0;
    stack[0].base = 0;
    const std::uint8_t* const start = bson_get_data(&document);
    while (top >= 0) {
        bson_iter_t& iter = stack[top].iter;
        if (!bson_iter_next(&iter)) {
            if (iter.err_off != 0) return static_cast<long long>(stack[top].base + iter.err_off);
            --top;
            continue;
        }
        const bson_type_t type = bson_iter_type(&iter);
        if (type != BSON_TYPE_DOCUMENT && type != BSON_TYPE_ARRAY && type != BSON_TYPE_CODEWSCOPE) continue;
        if (top == kMaxNestingDepth) {
            tooDeep = true;
            return static_cast<long long>(stack[top].base + bson_iter_offset(&iter));
        }
        Level& child = stack[top + 1];
        const std::uint8_t* inner = nullptr;
        std::uint32_t innerLength = 0;
        if (type == BSON_TYPE_CODEWSCOPE) {
            std::uint32_t codeLength = 0;
            bson_iter_codewscope(&iter, &codeLength, &innerLength, &inner);
        } else if (type == BSON_TYPE_DOCUMENT) {
            bson_iter_document(&iter, &innerLength, &inner);
        } else {
            bson_iter_array(&iter, &innerLength, &inner);
        }
        if (!inner || !bson_iter_init_from_data(&child.iter, inner, innerLength))
            return static_cast<long long>(stack[top].base + bson_iter_offset(&iter));
        child.base = static_cast<std::size_t>(inner - start);
        ++top;
    }
    return -1;
}

}  // namespace

int checkDocument(const char* data, std::size_t bufferSize) {
    if (bufferSize < 4)
        throw assertion(kInvalidObject, "Invalid BSONObj size: only " + std::to_string(bufferSize) +
                                            " bytes given, fewer than 5");
    const int size = readInt32(data);
    if (size < 5 || size > kMaxObjectSize)
        invalid(size, "the size must be between 5 and " + std::to_string(kMaxObjectSize));
    if (static_cast<std::size_t>(size) > bufferSize)
        invalid(size, "only " + std::to_string(bufferSize) + " bytes given");
    if (data[size - 1] != EOO) invalid(size, "the document does not end with a NUL byte");

    bson_t document;
    if (!bson_init_static(&document, reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)))
        invalid(size, "libbson refused the header");
    bool tooDeep = false;
    const long long badOffset = walkWithoutRecursion(document, tooDeep);
    if (tooDeep) invalid(size, "nested deeper than " + std::to_string(kMaxNestingDepth) + " levels at offset " +
                                   std::to_string(badOffset));
    if (badOffset >= 0) invalid(size, "malformed element at offset " + std::to_string(badOffset));
    return size;
}

}  // namespace bson
