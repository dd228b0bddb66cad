#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "KeptBufferAllocator.h"
#include "ThreadLease.h"
#include "bson/bson.hpp"
#include "p4delta/ColumnOptions.h"

namespace p4delta {

// The layout of the tick, K-line and snapshot encoders: K int64 columns keyed "0", "1", ... in
// order, each of one value per record, except one "wide" column of several values per record;
// the inner document {"L": records, "0": block, ...} with every block delta-coded but the wide
// one. The columns start sized for the series, so filling them allocates nothing; they, the block
// writer's scratch and the inner document's memory are the thread's, kept from one series to the
// next. They are not cleared in between (a day of ticks is some 2 MB to zero): the fill writes
// every slot of every record.
template <size_t K>
class NumberedColumns {
public:
    NumberedColumns(size_t records, size_t wideColumn, size_t wideValues)
        : m_records(records), m_wideColumn(wideColumn), m_wideValues(wideValues) {
        for (size_t k = 0; k < K; ++k) {
            m_buffers->columns[k].resize(k == wideColumn ? wideValues * records : records);
        }
    }

    std::vector<int64_t>& operator[](size_t k) { return m_buffers->columns[k]; }
    // The wideValues slots of record j in the wide column.
    int64_t* wideSlots(size_t j) { return &m_buffers->columns[m_wideColumn][m_wideValues * j]; }

    // The inner document, compressed and wrapped as `form`, ending as `end`.
    bson::BSONObj wrap(const ColumnOptions& options, EnvelopeForm form, EnvelopeEnd end) const {
        bson::BSONObjBuilder inner(m_buffers->inner, initialDocumentSize(m_records * (K - 1 + m_wideValues)));
        inner.append("L", static_cast<int>(m_records));
        for (size_t k = 0; k < K; ++k) {
            m_buffers->blocks.int64Block(inner, std::to_string(k), m_buffers->columns[k], k != m_wideColumn);
        }
        return wrapColumns(inner.done(), options, form, end);
    }

private:
    struct Buffers {
        std::array<std::vector<int64_t>, K> columns;
        ColumnBlockWriter blocks;
        KeptBufferAllocator inner;
    };

    size_t m_records;
    size_t m_wideColumn;
    size_t m_wideValues;
    ThreadLease<Buffers> m_buffers;
};

}  // namespace p4delta
