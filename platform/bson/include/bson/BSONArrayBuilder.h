#pragma once
#include "bson/BSONObjBuilder.h"

namespace bson {

// Builds an array: each append adds the next element under the name "0", "1", ... Made over a
// BufBuilder from subarrayStart it is a nested builder, with the rules of BSONObjBuilder.
class BSONArrayBuilder {
public:
    explicit BSONArrayBuilder(int initsize = 512) : m_builder(initsize) {}
    explicit BSONArrayBuilder(BufAllocator& allocator, int initsize = 512) : m_builder(allocator, initsize) {}
    explicit BSONArrayBuilder(BufBuilder& parent) : m_builder(parent) {}

    BSONArrayBuilder& append(int value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(long value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(long long value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(double value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(bool value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(const char* value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(const std::string& value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(std::string_view value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(const BSONObj& value) { m_builder.append(nextName(), value); return *this; }
    BSONArrayBuilder& append(const BSONArray& value) { m_builder.append(nextName(), value); return *this; }
    // The element's value under the next index name.
    BSONArrayBuilder& append(const BSONElement& element) { m_builder.appendAs(element, nextName()); return *this; }
    BSONArrayBuilder& appendBinData(int len, BinDataType subtype, const void* data) {
        m_builder.appendBinData(nextName(), len, subtype, data);
        return *this;
    }
    BSONArrayBuilder& appendNull() { m_builder.appendNull(nextName()); return *this; }
    BufBuilder& subobjStart() { return m_builder.subobjStart(nextName()); }
    BufBuilder& subarrayStart() { return m_builder.subarrayStart(nextName()); }

    // As BSONObjBuilder::done and obj.
    BSONArray done() { return BSONArray(m_builder.done()); }
    BSONArray arr() { return BSONArray(m_builder.obj()); }
    BSONObj obj() { return m_builder.obj(); }

    int arrSize() const { return m_count; }
    int len() const { return m_builder.len(); }

private:
    // The decimal text of the next index; valid until the next call.
    std::string_view nextName();

    BSONObjBuilder m_builder;
    int m_count = 0;
    char m_name[12];
};

}  // namespace bson
