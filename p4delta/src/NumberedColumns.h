#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "Int64BlockBuilder.h"
#include "KeptBufferAllocator.h"
#include "ThreadLease.h"
#include "bson/bson.hpp"
#include "p4delta/BlockKind.h"
#include "p4delta/BlockScratch.h"
#include "p4delta/ColumnOptions.h"

namespace p4delta {

// The layout of the tick, K-line and snapshot encoders: K int64 columns keyed "0", "1", ... in
// order, each of one value per record, except one "wide" column of several values per record;
// the inner document {"L": records, "0": block, ...} with every block delta-coded but the wide
// one.
//
// The encoder writes each record's values into the slots nextRecord gives, every slot of every
// record. The slots are a tile of 64 records per column that stays in the first-level cache;
// each full tile goes to the columns' block builders, which keep only the magnitudes, so no
// column is stored whole and read back. The tile, the builders' scratch, the block writer's and
// the inner document's memory are the thread's, kept from one series to the next.
template <size_t K>
class NumberedColumns {
    static constexpr size_t kTile = 64;       // records per tile: one chunk of each block
    static constexpr size_t kRow = kTile + 1;  // a column's row: the value before the tile, then its slots

public:
    // The slots of one record: operator[](k) for column k, wide() for the wide column's values.
    class Slots {
    public:
        Slots(int64_t* first, int64_t* wide) : m_first(first), m_wide(wide) {}
        int64_t& operator[](size_t k) const { return m_first[k * kRow]; }
        int64_t* wide() const { return m_wide; }

    private:
        int64_t* m_first;
        int64_t* m_wide;
    };

    // A series too long for a block throws utils::KDError kErrorBlockCount.
    NumberedColumns(size_t records, size_t wideColumn, size_t wideValues)
        : m_records(records), m_wideColumn(wideColumn), m_wideValues(wideValues) {
        const auto count = static_cast<uint32_t>(blockCountOf(BlockKind::Int64, records));
        const auto wideCount = static_cast<uint32_t>(blockCountOf(BlockKind::Int64, wideValues * records));
        for (size_t k = 0; k < K; ++k) {
            const bool wide = k == wideColumn;
            m_buffers->builders[k].start(m_buffers->scratch[k], wide ? wideCount : count, !wide);
        }
        m_buffers->wide.resize(kTile * wideValues);
    }

    // The slots of the next record.
    Slots nextRecord() {
        if (m_inTile == kTile) {
            flush();
        }
        const size_t j = m_inTile++;
        return Slots(&m_buffers->tile[1 + j], &m_buffers->wide[m_wideValues * j]);
    }

    // The inner document, compressed and wrapped as `form`; once every record was written.
    bson::BSONObj wrap(const ColumnOptions& options, EnvelopeForm form) {
        flush();
        bson::BSONObjBuilder inner(m_buffers->inner, initialDocumentSize(m_records * (K - 1 + m_wideValues)));
        inner.append("L", static_cast<int>(m_records));
        for (size_t k = 0; k < K; ++k) {
            m_buffers->blocks.int64Block(inner, std::to_string(k), m_buffers->builders[k]);
        }
        return wrapColumns(inner.done(), options, form);
    }

private:
    // Hands the tile's records to the builders; each row keeps its last value for the next tile's
    // differences.
    void flush() {
        Buffers& b = *m_buffers;
        for (size_t k = 0; k < K; ++k) {
            if (k == m_wideColumn) {
                const size_t values = m_wideValues * m_inTile;
                for (size_t c = 0; c < values; c += kTile) {
                    b.builders[k].add(&b.wide[c], static_cast<uint32_t>(values - c < kTile ? values - c : kTile));
                }
            } else if (m_inTile > 0) {
                int64_t* row = &b.tile[k * kRow];
                b.builders[k].add(row + 1, static_cast<uint32_t>(m_inTile));
                row[0] = row[m_inTile];
            }
        }
        m_inTile = 0;
    }

    struct Buffers {
        std::array<int64_t, K * kRow> tile;
        std::vector<int64_t> wide;
        std::array<Int64BlockBuilder, K> builders;
        std::array<BlockScratch, K> scratch;
        ColumnBlockWriter blocks;
        KeptBufferAllocator inner;
    };

    size_t m_records;
    size_t m_wideColumn;
    size_t m_wideValues;
    size_t m_inTile = 0;
    ThreadLease<Buffers> m_buffers;
};

}  // namespace p4delta
