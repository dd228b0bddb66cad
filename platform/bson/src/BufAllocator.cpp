/*
 * Provides one shared allocator over malloc and free; BSONObjBuilder::obj() compares its address
 * to decide whether std::free may release a buffer.
 */
#include "bson/BufAllocator.h"

#include <cstdlib>

namespace bson {
namespace {

class HeapAllocator : public BufAllocator {
public:
    void* allocate(std::size_t size) override { return std::malloc(size); }
    void* reallocate(void* ptr, std::size_t size) override { return std::realloc(ptr, size); }
    void free(void* ptr) override { std::free(ptr); }
};

}  // namespace

BufAllocator& heapAllocator() {
    static HeapAllocator heap;
    return heap;
}

}  // namespace bson
