#pragma once
#include <cstddef>
#include <cstring>
#include <memory>

#include "bson/BufAllocator.h"

namespace p4delta {

// A builder's memory that outlives the builder: one block, grown when a document needs more and
// kept for the next one. free gives nothing back. One builder at a time.
class KeptBufferAllocator final : public bson::BufAllocator {
public:
    void* allocate(std::size_t size) override {
        if (size > m_capacity) {
            m_block.reset(new char[size]);
            m_capacity = size;
        }
        return m_block.get();
    }
    void* reallocate(void* /*block*/, std::size_t size) override {
        if (size > m_capacity) {
            const std::size_t capacity = size > 2 * m_capacity ? size : 2 * m_capacity;
            std::unique_ptr<char[]> larger(new char[capacity]);
            std::memcpy(larger.get(), m_block.get(), m_capacity);
            m_block = std::move(larger);
            m_capacity = capacity;
        }
        return m_block.get();
    }
    void free(void* /*block*/) override {}

private:
    std::unique_ptr<char[]> m_block;
    std::size_t m_capacity = 0;
};

}  // namespace p4delta
