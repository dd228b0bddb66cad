#pragma once
#include "Bytes.h"
#include "bson/BSONTypes.h"

#include <cstring>

namespace bson {

// The layout of elements of a checked document.

// Size in bytes of the value of an element of a checked document, from its type and the
// value's first byte. Every length read here was checked against the document when it was made.
inline int valueSize(BSONType type, const char* value) {
    switch (type) {
        case NumberDouble:
        case Date:
        case Timestamp:
        case NumberLong:
            return 8;
        case String:
        case Code:
        case Symbol:
            return 4 + readInt32(value);
        case Object:
        case Array:
        case CodeWScope:
            return readInt32(value);
        case BinData:
            return 5 + readInt32(value);
        case jstOID:
            return 12;
        case Bool:
            return 1;
        case RegEx: {
            const std::size_t pattern = std::strlen(value) + 1;
            return static_cast<int>(pattern + std::strlen(value + pattern) + 1);
        }
        case DBRef:
            return 4 + readInt32(value) + 12;
        case NumberInt:
            return 4;
        case NumberDecimal:
            return 16;
        case EOO:
        case Undefined:
        case jstNULL:
        case MinKey:
        case MaxKey:
            return 0;
    }
    return 0;
}

inline BSONType typeAt(const char* element) { return static_cast<BSONType>(static_cast<signed char>(*element)); }

// The parts of the element that starts at `at` (not the closing NUL of its document).
struct RawElement {
    BSONType type;
    const char* name;
    std::size_t nameSize;  // without the closing NUL
    const char* value;
    const char* end;  // the next element, or the closing NUL of the document
};

inline RawElement rawElement(const char* at) {
    RawElement e;
    e.type = typeAt(at);
    e.name = at + 1;
    e.nameSize = std::strlen(e.name);
    e.value = e.name + e.nameSize + 1;
    e.end = e.value + valueSize(e.type, e.value);
    return e;
}

}  // namespace bson
