#pragma once
#include "bson/BufAllocator.h"

#include <cstddef>

namespace bson {

// A growing byte buffer over a BufAllocator: the storage of a BSONObjBuilder and of the nested
// builders that subobjStart / subarrayStart hand out. It starts at initsize bytes, doubles when
// it must grow, and refuses to pass kMaxObjectSize (13548). An allocator that gives no memory
// makes it raise 10000 "out of memory BufBuilder".
class BufBuilder {
public:
    explicit BufBuilder(int initsize = 512, BufAllocator& allocator = heapAllocator());
    BufBuilder(const BufBuilder&) = delete;
    BufBuilder& operator=(const BufBuilder&) = delete;
    ~BufBuilder();

    char* buf() { return m_data; }
    const char* buf() const { return m_data; }
    int len() const { return m_length; }
    BufAllocator& allocator() const { return m_allocator; }

    // Room for `by` more bytes at the end; returns where they start. The pointer is valid until
    // the next growth.
    char* grow(std::size_t by) {
        if (by > static_cast<std::size_t>(m_capacity - m_length - m_reserved)) growFor(by);
        char* at = m_data + m_length;
        m_length += static_cast<int>(by);
        return at;
    }
    void appendChar(char c) { *grow(1) = c; }

    // Keeps `count` bytes free for a later claimReservedBytes, so that finishing a document
    // never needs memory (and never throws from a destructor).
    void reserveBytes(int count);
    void claimReservedBytes(int count) { m_reserved -= count; }

    // Hands the heap block to the caller, who frees it with std::free; the builder is left
    // empty. Only for a builder on heapAllocator().
    char* release();

private:
    void growFor(std::size_t by);

    BufAllocator& m_allocator;
    char* m_data = nullptr;
    int m_length = 0;
    int m_capacity = 0;
    int m_reserved = 0;
};

}  // namespace bson
