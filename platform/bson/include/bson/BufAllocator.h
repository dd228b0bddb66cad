#pragma once
#include <cstddef>

namespace bson {

// Where a BufBuilder takes its memory. A caller that wants a document built in place (for
// example straight into a network packet) implements this over its own storage and hands it to
// BSONObjBuilder. The builder calls allocate once when it is made, reallocate whenever it needs
// more room and free once when it is destroyed; the allocator must outlive the builder.
//
// allocate and reallocate return nullptr when they cannot give the memory; the builder then
// raises bson::assertion 10000 "out of memory BufBuilder". After a failed reallocate the old
// block must still be valid (the builder frees it later).
class BufAllocator {
public:
    virtual ~BufAllocator() = default;

    // A block of at least size bytes.
    virtual void* allocate(std::size_t size) = 0;
    // A block of at least size bytes that starts with the first bytes of ptr (as many as the
    // builder has written, which is at most the old size); ptr is given up when this succeeds.
    virtual void* reallocate(void* ptr, std::size_t size) = 0;
    virtual void free(void* ptr) = 0;
};

// The process heap (malloc, realloc, free); the default of every builder. A document built on
// it is handed to its BSONObj without a copy.
BufAllocator& heapAllocator();

}  // namespace bson
