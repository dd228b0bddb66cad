#pragma once
// The reply document of a thousand-level depth read (record kind 1803), which travels as plain
// arrays rather than compressed columns.
#include "quoter/QuoterBase.h"

#include <bson/bson.hpp>

namespace se {

// {"version": "v2", "size": int32 number of records, then the arrays "price" (double), "timeTag"
// (int64), "bidPrice", "bidVolume", "offPrice", "offVolume" (arrays of double, int32, double,
// int32)}: element i of each array belongs to the i-th quoter::LevelThousandData of the records.
// Records of another class (and empty ones) count in "size" only.
bson::BSONObj levelThousandDocument(const quoter::QuoterRecords& records);

}  // namespace se
