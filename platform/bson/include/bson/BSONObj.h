#pragma once
#include "bson/BSONElement.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace bson {

// An immutable, checked BSON document. Copies share one buffer (a reference count, no byte
// copy), and so do the documents and elements taken from it; sharing across threads is safe.
// The empty document is exactly the bytes 05 00 00 00 00 and needs no allocation.
//
// Bytes from outside are checked once, when the BSONObj is made: the leading length must lie
// within the buffer and between 5 and kMaxObjectSize, the last byte must be NUL, libbson's
// iterator must accept every element of every nested document (types, names, lengths), and
// nesting may not exceed kMaxNestingDepth. Otherwise bson::assertion 10334 is raised, with a
// text that begins "Invalid BSONObj size:". Nothing ever reads past the given buffer. Names and
// texts need not be UTF-8 (texts in GBK travel as they are).
//
// A BSONObj can be thrown and caught as an exception object.
class BSONObj {
public:
    // The empty document.
    BSONObj() noexcept;
    // A checked copy of the document at the start of data; bufferSize is how many bytes may be
    // read there. Bytes after the document's own length are ignored.
    BSONObj(const void* data, std::size_t bufferSize);
    // A checked document that reads data in place, without a copy: the caller keeps the bytes
    // alive and unchanged as long as this BSONObj, its copies or anything taken from it lives.
    static BSONObj borrow(const void* data, std::size_t bufferSize);

    // Whether the buffer is owned (shared) rather than borrowed.
    bool isOwned() const;
    // This document when it is owned, otherwise an owned copy of its bytes.
    BSONObj getOwned() const;

    int objsize() const;
    const char* objdata() const { return m_data.get(); }
    bool isEmpty() const { return objsize() <= 5; }
    int nFields() const;

    // The first element named name; the end-of-object element when there is none.
    BSONElement getField(std::string_view name) const;
    BSONElement operator[](std::string_view name) const { return getField(name); }
    BSONElement operator[](int index) const;  // the element named by the decimal index
    // The element at a path of names joined by ".", descending into documents and arrays.
    BSONElement getFieldDotted(std::string_view path) const;
    bool hasField(std::string_view name) const { return !getField(name).eoo(); }
    BSONElement firstElement() const;

    // Compact relaxed extended JSON, "{}" for the empty document: {"a":1,"b":"x","c":2.5}.
    // int64 values are written as plain numbers (fromjson reads small ones back as int32), a
    // double always carries a fraction or exponent, texts keep their bytes (only quote,
    // backslash and control bytes are escaped).
    std::string jsonString() const;
    std::string toString() const { return jsonString(); }

    // Value equality (BSONElement::valuesEqual): the same number of fields and, position by
    // position, the same names and equal values.
    bool operator==(const BSONObj& other) const;
    bool operator!=(const BSONObj& other) const { return !(*this == other); }

private:
    friend class BSONElement;
    friend class BSONObjBuilder;
    friend class BSONObjIterator;
    friend BSONObj fromjson(std::string_view text);

    // A document already known to be sound; data points at its first byte.
    explicit BSONObj(std::shared_ptr<const char> data) noexcept : m_data(std::move(data)) {}

    std::shared_ptr<const char> m_data;
};

// A document whose field names are "0", "1", ...: what BSONArrayBuilder makes and what
// BSONObjBuilder::append stores as an array.
class BSONArray : public BSONObj {
public:
    BSONArray() = default;
    explicit BSONArray(const BSONObj& elements) : BSONObj(elements) {}
};

}  // namespace bson
