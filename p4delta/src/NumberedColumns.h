#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "bson/bson.hpp"
#include "p4delta/ColumnOptions.h"

namespace p4delta {

// The layout of the tick, K-line and snapshot encoders: K int64 columns keyed "0", "1", ... in
// order, each of one value per record, except one "wide" column of several values per record;
// the inner document {"L": records, "0": block, ...} with every block delta-coded but the wide
// one. The columns start sized and zeroed for the series, so filling them allocates nothing.
template <size_t K>
class NumberedColumns {
public:
    NumberedColumns(size_t records, size_t wideColumn, size_t wideValues)
        : m_records(records), m_wideColumn(wideColumn), m_wideValues(wideValues) {
        for (size_t k = 0; k < K; ++k) {
            m_columns[k].resize(k == wideColumn ? wideValues * records : records);
        }
    }

    std::vector<int64_t>& operator[](size_t k) { return m_columns[k]; }
    // The wideValues slots of record j in the wide column.
    int64_t* wideSlots(size_t j) { return &m_columns[m_wideColumn][m_wideValues * j]; }

    // The inner document, compressed and wrapped as `form`.
    bson::BSONObj wrap(const ColumnOptions& options, EnvelopeForm form) const {
        bson::BSONObjBuilder inner(initialDocumentSize(m_records * (K - 1 + m_wideValues)));
        inner.append("L", static_cast<int>(m_records));
        ColumnBlockWriter blocks;
        for (size_t k = 0; k < K; ++k) {
            blocks.int64Block(inner, std::to_string(k), m_columns[k], k != m_wideColumn);
        }
        return wrapColumns(inner.done(), options, form);
    }

private:
    size_t m_records;
    size_t m_wideColumn;
    size_t m_wideValues;
    std::array<std::vector<int64_t>, K> m_columns;
};

}  // namespace p4delta
