/*
 * Manages a growable byte buffer over a pluggable allocator, capped at kMaxObjectSize. Reserved
 * bytes count as used when room is computed, so a later write that claims them needs no memory and
 * cannot fail for lack of it.
 */
#include "bson/BufBuilder.h"

#include "bson/Assertion.h"
#include "bson/BSONTypes.h"

#include <string>

namespace bson {
namespace {

[[noreturn]] void outOfMemory() { throw assertion(kOutOfMemory, "out of memory BufBuilder"); }

}  // namespace

BufBuilder::BufBuilder(int initsize, BufAllocator& allocator) : m_allocator(allocator) {
    // Without an initial size, allocation waits for the first growth.
    if (initsize <= 0) return;
    m_data = static_cast<char*>(m_allocator.allocate(static_cast<std::size_t>(initsize)));
    if (!m_data) outOfMemory();
    m_capacity = initsize;
}

BufBuilder::~BufBuilder() {
    if (m_data) m_allocator.free(m_data);
}

void BufBuilder::growFor(std::size_t by) {
    const std::size_t used = static_cast<std::size_t>(m_length) + static_cast<std::size_t>(m_reserved);
    // Compares by subtraction because used + by could wrap for a huge request.
    if (by > static_cast<std::size_t>(kMaxObjectSize) - used)
        throw assertion(kBufferTooLarge, "BufBuilder attempted to grow() past " + std::to_string(kMaxObjectSize) +
                                             " bytes by " + std::to_string(by));
    const std::size_t needed = used + by;
    // Doubling keeps repeated appends cheap. From 512 with 500 used, 100 more bytes give 1024,
    // while 2000 more give exactly 2500.
    std::size_t capacity = m_capacity > 0 ? static_cast<std::size_t>(m_capacity) * 2 : 512;
    if (capacity < needed) capacity = needed;
    if (capacity > static_cast<std::size_t>(kMaxObjectSize)) capacity = static_cast<std::size_t>(kMaxObjectSize);
    void* grown = m_data ? m_allocator.reallocate(m_data, capacity) : m_allocator.allocate(capacity);
    if (!grown) outOfMemory();
    // Replaced only on success, so after a failed reallocation the old block is still there to be
    // freed.
    m_data = static_cast<char*>(grown);
    m_capacity = static_cast<int>(capacity);
}

void BufBuilder::reserveBytes(int count) {
    if (static_cast<std::size_t>(count) > static_cast<std::size_t>(m_capacity - m_length - m_reserved))
        growFor(static_cast<std::size_t>(count));
    m_reserved += count;
}

// The caller takes over the memory and must free it in the allocator's way; the destructor then
// has nothing to free.
char* BufBuilder::release() {
    char* data = m_data;
    m_data = nullptr;
    m_length = m_capacity = m_reserved = 0;
    return data;
}

}  // namespace bson
