/*
 * Writes a document straight into its final BSON form: a length slot, the elements, then a closing
 * NUL. Appends go through startElement(), which writes the type and name and returns the place for
 * the value; finish() adds the NUL and fills in the length. A nested builder writes into its
 * parent's buffer, so it must be finished before the parent appends again. done() lends a view of
 * the buffer, while obj() returns a document that owns its bytes.
 */
#include "bson/BSONObjBuilder.h"

#include "Bytes.h"
#include "bson/Assertion.h"

#include <cstdlib>
#include <cstring>

namespace bson {
namespace {

std::shared_ptr<const char> unowned(const char* data) { return std::shared_ptr<const char>(std::shared_ptr<const char>(), data); }

void writeInt32(char* at, int value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

BSONObjBuilder::BSONObjBuilder(int initsize) : BSONObjBuilder(heapAllocator(), initsize) {}

// The buffer lives inside this builder, and a filled m_ownBuf is what marks a top-level builder
// later on.
BSONObjBuilder::BSONObjBuilder(BufAllocator& allocator, int initsize)
    : m_ownBuf(std::in_place, initsize, allocator), m_buf(*m_ownBuf), m_offset(0) {
    m_buf.grow(4);  // the length, written when the document is finished
    m_buf.reserveBytes(1);  // the closing NUL
}

// Continues in the parent's buffer, right after the type and name that subobjStart() or
// subarrayStart() wrote. The start is kept as an offset because growth can move the buffer.
BSONObjBuilder::BSONObjBuilder(BufBuilder& parent) : m_buf(parent), m_offset(parent.len()) {
    m_buf.grow(4);
    m_buf.reserveBytes(1);
}

BSONObjBuilder::~BSONObjBuilder() {
    // A nested document must be closed for the parent to stay sound; that needs no memory.
    if (!m_ownBuf && !m_done) finish();
}

// Returns the place for valueSize bytes, which the caller must fill at once: the next growth may
// move the buffer. The checks run before anything is written.
char* BSONObjBuilder::startElement(BSONType type, std::string_view name, std::size_t valueSize) {
    if (m_done) throw assertion(kBuilderDone, "append to a finished BSONObjBuilder (field " + std::string(name) + ")");
    // Names end at their first NUL in BSON, so one inside the name would make the rest read as
    // value bytes.
    if (std::memchr(name.data(), '\0', name.size()))
        throw assertion(kBadFieldName, "field name holds a NUL byte: " + std::string(name.data()));
    // One growth for the whole element, so a failure leaves the document as it was.
    char* at = m_buf.grow(1 + name.size() + 1 + valueSize);
    *at++ = static_cast<char>(type);
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    *at++ = '\0';
    return at;
}

BSONObjBuilder& BSONObjBuilder::append(std::string_view name, int value) {
    std::memcpy(startElement(NumberInt, name, sizeof value), &value, sizeof value);
    return *this;
}

// Stored as int64 even on platforms where long has 32 bits, so the type in the document does not
// depend on the platform.
BSONObjBuilder& BSONObjBuilder::append(std::string_view name, long value) {
    return append(name, static_cast<long long>(value));
}

BSONObjBuilder& BSONObjBuilder::append(std::string_view name, long long value) {
    std::memcpy(startElement(NumberLong, name, sizeof value), &value, sizeof value);
    return *this;
}

BSONObjBuilder& BSONObjBuilder::append(std::string_view name, double value) {
    std::memcpy(startElement(NumberDouble, name, sizeof value), &value, sizeof value);
    return *this;
}

BSONObjBuilder& BSONObjBuilder::append(std::string_view name, bool value) {
    *startElement(Bool, name, 1) = value ? 1 : 0;
    return *this;
}

// Without this overload a character pointer would convert to bool, which C++ prefers over the
// conversion to string_view.
BSONObjBuilder& BSONObjBuilder::append(std::string_view name, const char* value) {
    return append(name, std::string_view(value));
}

BSONObjBuilder& BSONObjBuilder::append(std::string_view name, const std::string& value) {
    return append(name, std::string_view(value));
}

BSONObjBuilder& BSONObjBuilder::append(std::string_view name, std::string_view value) {
    // Checked before the size is narrowed to the int32 that the format stores.
    if (value.size() >= static_cast<std::size_t>(kMaxObjectSize))
        throw assertion(kBufferTooLarge, "BufBuilder attempted to grow() past " + std::to_string(kMaxObjectSize) +
                                             " bytes for the text of " + std::string(name));
    // An int32 size that counts the NUL, the bytes, and the NUL: "abc" stores 4 and takes 8 bytes.
    // Under the name "s" the element takes 11, and a document holding just that takes 16.
    char* at = startElement(String, name, 4 + value.size() + 1);
    writeInt32(at, static_cast<int>(value.size() + 1));
    std::memcpy(at + 4, value.data(), value.size());
    at[4 + value.size()] = '\0';
    return *this;
}

BSONObjBuilder& BSONObjBuilder::append(std::string_view name, const BSONObj& value) {
    const std::size_t size = static_cast<std::size_t>(value.objsize());
    // A document's bytes are already a complete value, length and NUL included, so they go in
    // unchanged.
    std::memcpy(startElement(Object, name, size), value.objdata(), size);
    return *this;
}

BSONObjBuilder& BSONObjBuilder::append(std::string_view name, const BSONArray& value) {
    return appendArray(name, value);
}

// Differs from appending an object only in the type byte. The field names inside are copied as
// they are, without a check that they count up from "0".
BSONObjBuilder& BSONObjBuilder::appendArray(std::string_view name, const BSONObj& elements) {
    const std::size_t size = static_cast<std::size_t>(elements.objsize());
    std::memcpy(startElement(bson::Array, name, size), elements.objdata(), size);
    return *this;
}

BSONObjBuilder& BSONObjBuilder::append(const BSONElement& element) {
    return appendAs(element, std::string_view(element.fieldName(), element.fieldNameSize() - 1));
}

BSONObjBuilder& BSONObjBuilder::appendAs(const BSONElement& element, std::string_view name) {
    // Its type byte 0 would read as the end of the document and hide what follows.
    if (element.eoo()) throw assertion(kWrongType, "cannot append the end-of-object element as " + std::string(name));
    const std::size_t size = static_cast<std::size_t>(element.valuesize());
    // Copies the raw value, so this works for element types that have no append() of their own.
    std::memcpy(startElement(element.type(), name, size), element.value(), size);
    return *this;
}

BSONObjBuilder& BSONObjBuilder::appendBinData(std::string_view name, int len, BinDataType subtype, const void* data) {
    // A negative length reads as a huge size, which the buffer refuses (13548).
    const std::size_t size = static_cast<std::size_t>(static_cast<unsigned>(len));
    char* at = startElement(BinData, name, 5 + size);
    writeInt32(at, len);
    at[4] = static_cast<char>(subtype);
    // With a length of 0 the data pointer is not touched.
    if (size != 0) std::memcpy(at + 5, data, size);
    return *this;
}

BSONObjBuilder& BSONObjBuilder::appendNull(std::string_view name) {
    startElement(jstNULL, name, 0);
    return *this;
}

// Writes only the type and name; the value has to come from a builder constructed on the returned
// buffer.
BufBuilder& BSONObjBuilder::subobjStart(std::string_view name) {
    startElement(Object, name, 0);
    return m_buf;
}

BufBuilder& BSONObjBuilder::subarrayStart(std::string_view name) {
    startElement(bson::Array, name, 0);
    return m_buf;
}

// Later calls do nothing, so done(), obj() and the destructor can each call it. The byte reserved
// by the constructor is given back just before the NUL uses it. The length counts itself and the
// NUL: an empty document gives 5.
void BSONObjBuilder::finish() {
    if (m_done) return;
    m_buf.claimReservedBytes(1);
    m_buf.appendChar('\0');
    writeInt32(m_buf.buf() + m_offset, m_buf.len() - m_offset);
    m_done = true;
}

// The view borrows the builder's buffer, so it is good only while that buffer stays alive and in
// place.
BSONObj BSONObjBuilder::done() {
    if (m_taken) throw assertion(kBuilderDone, "the document of this BSONObjBuilder was taken by obj()");
    finish();
    return BSONObj(unowned(m_buf.buf() + m_offset));
}

BSONObj BSONObjBuilder::obj() {
    const BSONObj document = done();
    // Only a top-level buffer from the heap allocator can be handed over without a copy: the
    // deleter calls std::free, which would not suit another allocator, and a nested builder's
    // bytes belong to its parent. Those cases copy instead.
    if (m_ownBuf && &m_buf.allocator() == &heapAllocator()) {
        m_taken = true;
        return BSONObj(std::shared_ptr<const char>(m_buf.release(), [](const char* bytes) { std::free(const_cast<char*>(bytes)); }));
    }
    return document.getOwned();
}

// Counts this document alone, not the parent's bytes before it. The closing NUL is missing until
// finish(): a new builder gives 4, an empty finished one 5.
int BSONObjBuilder::len() const { return m_buf.len() - m_offset; }

}  // namespace bson
