#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bson/bson.hpp"
#include "p4delta/BlockKind.h"

// The reading side of the column envelopes, as a client reads them: the compressed inner
// document, the container's column objects and single block columns. Malformed input (no "B" or
// "Z", bytes that do not inflate or are no document, a column object without its keys) throws
// utils::KDError kErrorBadColumns; a malformed block throws kErrorBadBlock (BlockDecoder.h).
namespace p4delta {

// The inner document of an envelope: "B" or "Z" inflated (a zlib stream or a gzip member) and
// checked. Inflating stops with an error past the largest document size.
bson::BSONObj inflateColumns(const bson::BSONObj& envelope);

// One column object of the container's "D" array.
struct ContainerColumn {
    std::string name;                  // "M"
    int32_t type = 0;                  // "T"
    double scale = 0;                  // "P"
    std::vector<int32_t> values;       // "D", checked against "DS"
    std::vector<std::string> strings;  // "S", checked against "DS"
    std::vector<int32_t> lengths;      // "I", checked against "IS"
};

// The columns of a container's inner document, in "D" order.
std::vector<ContainerColumn> decodeContainerColumns(const bson::BSONObj& inner);

// The values of one block element (BinData) of the given kind, widened to int64.
std::vector<int64_t> decodeBlockColumn(BlockKind kind, const bson::BSONElement& element);

}  // namespace p4delta
