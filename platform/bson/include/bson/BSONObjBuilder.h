#pragma once
#include "bson/BSONObj.h"
#include "bson/BufBuilder.h"

#include <optional>
#include <string>
#include <string_view>

namespace bson {

// Builds one document by appending elements in order; duplicate names are kept, in order.
//
// A top-level builder owns a BufBuilder on an allocator (the heap unless one is given), so a
// document can be built straight into memory the caller provides:
//   PacketAllocator packet(...);                 // a BufAllocator over the packet's bytes
//   BSONObjBuilder reply(packet, 512);           // 10000 "out of memory BufBuilder" if none
//   reply.append("status", 0);
//   { BSONObjBuilder params(reply.subobjStart("params")); params.append("seq", seq); }
//   BSONObj document = reply.done();             // the bytes, in the allocator's memory
//
// A nested builder, made over the BufBuilder that subobjStart / subarrayStart return, writes
// into its parent's buffer; it is finished by done() or by its destructor, and nothing may be
// appended to the parent meanwhile. After a builder is finished, appending raises 13550.
// Field names may not hold a NUL byte (13549).
class BSONObjBuilder {
public:
    explicit BSONObjBuilder(int initsize = 512);
    explicit BSONObjBuilder(BufAllocator& allocator, int initsize = 512);
    explicit BSONObjBuilder(BufBuilder& parent);
    BSONObjBuilder(const BSONObjBuilder&) = delete;
    BSONObjBuilder& operator=(const BSONObjBuilder&) = delete;
    ~BSONObjBuilder();

    BSONObjBuilder& append(std::string_view name, int value);             // int32
    BSONObjBuilder& append(std::string_view name, long value);            // int64
    BSONObjBuilder& append(std::string_view name, long long value);       // int64
    BSONObjBuilder& append(std::string_view name, double value);
    BSONObjBuilder& append(std::string_view name, bool value);
    BSONObjBuilder& append(std::string_view name, const char* value);     // string
    BSONObjBuilder& append(std::string_view name, const std::string& value);
    BSONObjBuilder& append(std::string_view name, std::string_view value);
    BSONObjBuilder& append(std::string_view name, const BSONObj& value);  // embedded document
    BSONObjBuilder& append(std::string_view name, const BSONArray& value);
    BSONObjBuilder& appendArray(std::string_view name, const BSONObj& elements);
    // A copy of the element, its name included; appendAs gives it another name.
    BSONObjBuilder& append(const BSONElement& element);
    BSONObjBuilder& appendAs(const BSONElement& element, std::string_view name);
    BSONObjBuilder& appendBinData(std::string_view name, int len, BinDataType subtype, const void* data);
    BSONObjBuilder& appendNull(std::string_view name);

    // Starts an embedded document or array named name; build it with a BSONObjBuilder or
    // BSONArrayBuilder over the returned buffer and finish that before appending here again.
    BufBuilder& subobjStart(std::string_view name);
    BufBuilder& subarrayStart(std::string_view name);

    // Finishes the document and returns it without a copy, reading the builder's buffer in
    // place: valid while this builder (and, for a nested one, its parent) lives and is not
    // appended to. Further calls return the same document.
    BSONObj done();
    // Finishes the document and returns an owned one: the heap buffer itself when the builder
    // owns one on heapAllocator() (the builder is empty after that, and done() or obj() again
    // raise 13550), otherwise a copy of the bytes.
    BSONObj obj();

    // Bytes written so far by this builder, its length field included.
    int len() const;

private:
    // Writes the type and name with room for the value after them; returns where it goes.
    char* startElement(BSONType type, std::string_view name, std::size_t valueSize);
    void finish();

    std::optional<BufBuilder> m_ownBuf;  // empty in a nested builder
    BufBuilder& m_buf;
    int m_offset;  // where this document starts in m_buf
    bool m_done = false;
    bool m_taken = false;  // obj() handed the buffer to a BSONObj
};

}  // namespace bson
