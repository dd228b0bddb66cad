#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "SeriesRecords.h"
#include "bson/bson.hpp"
#include "p4delta/BlockKind.h"
#include "p4delta/ColumnOptions.h"

// The shape most per-type encoders share: one value per encoded record in every column, an inner
// document {"SIZE": encoded records, <key>: block, ...} in column order, and the envelope "B",
// "T", "HIS", "DV", "DT".
namespace p4delta {

struct ColumnSpec {
    const char* key;
    bool delta;
};

// Columns of K values per record, each reserved for the series before the one pass.
template <typename Value, size_t K>
using SizedColumns = std::array<std::vector<Value>, K>;

// Fills the columns in one pass: fill(record, row) sets the K values of one record.
template <class Record, typename Value, size_t K, class Fill>
SizedColumns<Value, K> collectColumns(const quoter::QuoterRecords& records, const char* className,
                                      Fill&& fill) {
    SizedColumns<Value, K> columns;
    for (auto& column : columns) {
        column.reserve(records.size());
    }
    std::array<Value, K> row{};
    forEachRecord<Record>(records, className, [&](const Record& record) {
        fill(record, row);
        for (size_t k = 0; k < K; ++k) {
            columns[k].push_back(row[k]);
        }
    });
    return columns;
}

// Appends every column as a block of `kind` under its key: Int32 for int32 columns, Int64 or
// Int64Wide for int64 columns.
template <typename Value, size_t K>
void appendBlocks(bson::BSONObjBuilder& inner, BlockKind kind, const ColumnSpec (&specs)[K],
                  const SizedColumns<Value, K>& columns, ColumnBlockWriter& blocks) {
    for (size_t k = 0; k < K; ++k) {
        if constexpr (std::is_same_v<Value, int32_t>) {
            blocks.int32Block(inner, specs[k].key, columns[k], specs[k].delta);
        } else if (kind == BlockKind::Int64Wide) {
            blocks.int64WideBlock(inner, specs[k].key, columns[k], specs[k].delta);
        } else {
            blocks.int64Block(inner, specs[k].key, columns[k], specs[k].delta);
        }
    }
}

// The whole encoder: the empty document for an empty list, else SIZE, the blocks and the envelope.
template <class Record, typename Value, size_t K, class Fill>
bson::BSONObj encodeSizedColumns(const quoter::QuoterRecords& records, const char* className,
                                 BlockKind kind, const ColumnSpec (&specs)[K],
                                 const ColumnOptions& options, Fill&& fill) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const SizedColumns<Value, K> columns =
        collectColumns<Record, Value, K>(records, className, fill);
    bson::BSONObjBuilder inner(initialDocumentSize(columns[0].size() * K));
    inner.append("SIZE", static_cast<int>(columns[0].size()));
    ColumnBlockWriter blocks;
    appendBlocks(inner, kind, specs, columns, blocks);
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

}  // namespace p4delta
