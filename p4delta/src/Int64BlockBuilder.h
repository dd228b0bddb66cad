#pragma once
#include <cstdint>

#include "WidthHistogram.h"
#include "p4delta/BlockKind.h"
#include "p4delta/BlockScratch.h"

namespace p4delta {

// One int64 block (the bytes encodeInt64Block writes for the same values) built from its values
// a chunk of at most 64 at a time, so that a caller can produce them in small pieces that stay
// in the first-level cache instead of storing a whole column and reading it back. The magnitudes
// go to a BlockScratch of the caller's (one per block under construction), 32 bits wide while
// every magnitude so far fits in 32 bits.
class Int64BlockBuilder {
public:
    // Starts a block of `count` values (count within the kind's maximum), delta-coded or not.
    void start(BlockScratch& scratch, uint32_t count, bool delta);
    // The next `entries` values: 64 for every chunk but the last. When the chunk does not start
    // the block and the block is delta-coded, chunk[-1] is read as the value before it.
    void add(const int64_t* chunk, uint32_t entries);
    // Every value of the block at once (the count it was started with).
    void addAll(const int64_t* values, uint32_t count);
    // Writes the block as a block of `kind` (Int64 or Int64Wide) once every value was added, as
    // encodeInt64Block and encodeInt64BlockWide do; `packScratch` holds the split into normals and
    // exceptions and may be shared between builders (or be the builder's own scratch).
    int32_t finish(BlockKind kind, float ratio, uint8_t* out, int32_t* length, BlockScratch& packScratch);

    // The count the block was started with.
    uint32_t count() const { return m_count; }

private:
    template <bool Delta>
    void addChunk(const int64_t* chunk, uint32_t entries);

    BlockScratch* m_scratch = nullptr;
    widths::Histogram<uint64_t> m_histogram;
    uint64_t* m_signWords = nullptr;
    uint32_t* m_narrow = nullptr;
    uint64_t* m_wide = nullptr;  // set once a magnitude needs more than 32 bits
    uint64_t m_negatives = 0;
    int64_t m_first = 0;
    uint32_t m_count = 0;
    uint32_t m_added = 0;
    bool m_delta = false;
};

}  // namespace p4delta
