#pragma once
#include <map>
#include <string>
#include <vector>

#include "bson/bson.hpp"
#include "p4delta/ColumnDecoder.h"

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

}  // namespace testing
}  // namespace p4delta
