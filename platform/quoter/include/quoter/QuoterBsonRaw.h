#pragma once
#include <memory>

#include "bson/bson.hpp"
#include "quoter/QuoterBase.h"

namespace quoter {

// The raw document of one record: the time tag under "G" (int64 milliseconds), then the record's
// own fields in record order under their member names, each with its stored type (int32, int64,
// double, string; fixed and growable arrays as arrays; lists of entries as arrays of documents).
// The record's dynamic type decides the fields; metaId names the series kind the record belongs
// to and does not change the form. A null record gives the empty document.
// Safe for concurrent use: it reads the record only.
bson::BSONObj quoterBase2BsonRaw(int metaId, const std::shared_ptr<QuoterBase>& record);

}  // namespace quoter
