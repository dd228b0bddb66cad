#pragma once
#include <cstdint>
#include <string>

#include "bson/bson.hpp"
#include "p4delta/ColumnOptions.h"

namespace p4delta {

// The column container: encodes {"C": [record document, ...]} of any record kind column by
// column. Every field of the first record becomes a column (see CP4FieldData), in ordinary string
// order of the names; numbers become int32 delta blocks, texts string arrays, arrays a value
// column plus a length column. The result is
//   {"T": compressType, "Z" (compressType 0) or "B": compressed {"D": [column objects]},
//    "HIS": his, "DV": dv, "DT": recordCount}.
// Without "C", with an empty "C" or a first record without fields the input comes back unchanged.
// A record that is not a document raises bson::assertion 10065; a failed compression throws
// utils::KDError kErrorCompress. A column with numbers outside the int32 range saturates them
// and logs one WARN naming the column.
bson::BSONObj encodeGenericColumns(const std::string& market, const std::string& code,
                                   int32_t metaId, const bson::BSONObj& input,
                                   const ColumnOptions& options);

}  // namespace p4delta
