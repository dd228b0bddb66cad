/*
 * Holds a document as a single pointer to its BSON bytes and answers queries by scanning them from
 * the start, so a lookup costs time in proportion to the fields before the match. The public
 * constructor and borrow() both check the bytes first, because the scans that follow trust the
 * lengths stored inside. Ownership lives in the shared pointer: an owned document has a reference
 * count, a borrowed one has none and depends on its caller to keep the bytes alive.
 */
#include "bson/BSONObj.h"

#include "Bytes.h"
#include "DocumentCheck.h"
#include "JsonWriter.h"
#include "RawElement.h"
#include "bson/BSONObjIterator.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace bson {
namespace {

// The int32 length 5, which counts itself, and the closing NUL. Static storage lets the default
// constructor avoid allocation and stay noexcept.
const char kEmptyDocument[5] = {5, 0, 0, 0, 0};

// Aliasing an empty shared_ptr gives a pointer without a reference count, and isOwned() recognises
// borrowed bytes by that count of 0.
std::shared_ptr<const char> unowned(const char* data) { return std::shared_ptr<const char>(std::shared_ptr<const char>(), data); }

std::shared_ptr<const char> ownedCopy(const char* data, std::size_t size) {
    char* copy = static_cast<char*>(std::malloc(size));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, data, size);
    return std::shared_ptr<const char>(copy, [](const char* bytes) { std::free(const_cast<char*>(bytes)); });
}

}  // namespace

BSONObj::BSONObj() noexcept : m_data(unowned(kEmptyDocument)) {}

BSONObj::BSONObj(const void* data, std::size_t bufferSize) {
    const char* bytes = static_cast<const char*>(data);
    // Only the document's own size is copied, so trailing bytes in a larger buffer are left
    // behind.
    m_data = ownedCopy(bytes, static_cast<std::size_t>(checkDocument(bytes, bufferSize)));
}

BSONObj BSONObj::borrow(const void* data, std::size_t bufferSize) {
    const char* bytes = static_cast<const char*>(data);
    checkDocument(bytes, bufferSize);
    return BSONObj(unowned(bytes));
}

// The static empty document has no count either, but it never goes away, so it passes as owned.
bool BSONObj::isOwned() const { return m_data.use_count() != 0 || m_data.get() == kEmptyDocument; }

BSONObj BSONObj::getOwned() const {
    if (isOwned()) return *this;
    return BSONObj(ownedCopy(objdata(), static_cast<std::size_t>(objsize())));
}

int BSONObj::objsize() const { return readInt32(objdata()); }

int BSONObj::nFields() const {
    int count = 0;
    for (const char* at = objdata() + 4; *at != EOO; at = rawElement(at).end) ++count;
    return count;
}

// Scans the bytes and makes an element (which shares the buffer) only for the match.
BSONElement BSONObj::getField(std::string_view name) const {
    for (const char* at = objdata() + 4; *at != EOO;) {
        const RawElement e = rawElement(at);
        // The sizes are compared first, so "a" does not match "ab". With duplicate names the first
        // one wins.
        if (e.nameSize == name.size() && std::memcmp(e.name, name.data(), name.size()) == 0)
            return BSONElement(std::shared_ptr<const char>(m_data, at));
        at = e.end;
    }
    return BSONElement();
}

// Looks for the field named by the number, not the field at that position; the two agree in arrays
// named "0", "1", "2".
BSONElement BSONObj::operator[](int index) const { return getField(std::to_string(index)); }

// Takes one name per round: "a.1.b" finds a, then element "1" of that array, then b. A missing
// step or a scalar in the middle gives the end-of-object element. A field whose own name holds a
// dot cannot be reached.
BSONElement BSONObj::getFieldDotted(std::string_view path) const {
    BSONObj document = *this;
    for (;;) {
        const std::size_t dot = path.find('.');
        BSONElement element = document.getField(path.substr(0, dot));
        if (dot == std::string_view::npos || element.eoo()) return element;
        if (!element.isABSONObj()) return BSONElement();
        document = element.Obj();
        path.remove_prefix(dot + 1);
    }
}

BSONElement BSONObj::firstElement() const { return BSONObjIterator(*this).next(); }

std::string BSONObj::jsonString() const {
    std::string out;
    appendJsonDocument(out, objdata(), false);
    return out;
}

// Field order matters: {a:1,b:2} differs from {b:2,a:1}. Values go through valuesEqual(), so
// number types may differ, and a document that is only a prefix of the other is unequal.
bool BSONObj::operator==(const BSONObj& other) const {
    BSONObjIterator mine(*this);
    BSONObjIterator theirs(other);
    while (mine.more() && theirs.more()) {
        const BSONElement a = mine.next();
        const BSONElement b = theirs.next();
        if (a.fieldNameSize() != b.fieldNameSize() || std::memcmp(a.fieldName(), b.fieldName(), a.fieldNameSize()) != 0 ||
            !a.valuesEqual(b))
            return false;
    }
    return !mine.more() && !theirs.more();
}

}  // namespace bson
