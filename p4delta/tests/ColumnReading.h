#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bson/bson.hpp"
#include "p4delta/ColumnDecoder.h"
#include "p4delta/QuoteColumns.h"

// Reading helpers over the codec's own decoder, for the encoder tests.
namespace p4delta {
namespace testing {

// The field names of a document, in stored order.
inline std::vector<std::string> keysOf(const bson::BSONObj& document) {
    std::vector<std::string> keys;
    for (bson::BSONObjIterator it(document); it.more();) {
        keys.push_back(it.next().fieldName());
    }
    return keys;
}

// The container columns of an envelope, by name.
inline std::map<std::string, ContainerColumn> containerColumnsOf(const bson::BSONObj& envelope) {
    std::map<std::string, ContainerColumn> byName;
    for (ContainerColumn& column : decodeContainerColumns(inflateColumns(envelope))) {
        byName.emplace(column.name, std::move(column));
    }
    return byName;
}

// Every block element of an inner document decoded as `kind`, by key; other elements are left out.
inline std::map<std::string, std::vector<int64_t>> blockColumnsOf(const bson::BSONObj& inner,
                                                                  BlockKind kind) {
    std::map<std::string, std::vector<int64_t>> byKey;
    for (bson::BSONObjIterator it(inner); it.more();) {
        const bson::BSONElement element = it.next();
        if (element.type() == bson::BinData) {
            byKey.emplace(element.fieldName(), decodeBlockColumn(kind, element));
        }
    }
    return byKey;
}

// Whether an int32 or int64 block element is delta-coded (bit 1 of its flags byte).
inline bool isDeltaCoded(const bson::BSONElement& element) {
    int length = 0;
    const char* data = element.binData(length);
    return length >= 12 && (static_cast<uint8_t>(data[11]) & 0x02) != 0;
}

// The per-type columns of an envelope whose blocks are all of `kind`.
inline std::map<std::string, std::vector<int64_t>> blockColumnsOfEnvelope(
    const bson::BSONObj& envelope, BlockKind kind) {
    return blockColumnsOf(inflateColumns(envelope), kind);
}

// first, then "0", "1", ... up to count - 1: the keys of the tick, K-line and snapshot layouts.
inline std::vector<std::string> numberedKeys(const char* first, int count) {
    std::vector<std::string> keys = {first};
    for (int k = 0; k < count; ++k) keys.push_back(std::to_string(k));
    return keys;
}

// A series encoded through the dispatcher and read back.
struct EncodedSeries {
    bson::BSONObj result;
    bson::BSONObj inner;
    std::map<std::string, std::vector<int64_t>> columns;  // the blocks, decoded as one kind
};

// Encodes for instrument SH 600000 with the default options but the tick, expects the per-type
// envelope followed by "PT" and "CP", and decodes every block as `kind`.
inline EncodedSeries encodeSeries(int32_t metaId, const quoter::QuoterRecords& records,
                                  BlockKind kind, double priceTick = 0.01) {
    ColumnOptions options;
    options.priceTick = priceTick;
    EncodedSeries e;
    e.result = encodeQuoteColumns("SH", "600000", metaId, records, options);
    EXPECT_EQ(keysOf(e.result),
              (std::vector<std::string>{"B", "T", "HIS", "DV", "DT", "PT", "CP"}));
    e.inner = inflateColumns(e.result);
    e.columns = blockColumnsOf(e.inner, kind);
    return e;
}

}  // namespace testing
}  // namespace p4delta
