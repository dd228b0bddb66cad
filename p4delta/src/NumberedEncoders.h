#pragma once
#include "ColumnEnvelope.h"
#include "WideTarget.h"
#include "bson/bson.hpp"
#include "p4delta/ColumnOptions.h"
#include "quoter/QuoterBase.h"

// The encoders of the numbered-column kinds (encodeTickColumns, encodeKLineColumns and
// encodeDepthQuoteColumns) with the end of their envelope chosen: the dispatcher has them end it
// with "PT" and "CP" instead of copying the whole document to append those. A series without
// any slot gives the empty document whatever `end` says. They are built for the wide instructions
// where the machine has them.
namespace p4delta {

P4DELTA_WIDE_WHERE_PRESENT bson::BSONObj tickColumns(const quoter::QuoterRecords& records,
                                                     const ColumnOptions& options, EnvelopeEnd end);
P4DELTA_WIDE_WHERE_PRESENT bson::BSONObj klineColumns(const quoter::QuoterRecords& records,
                                                      const ColumnOptions& options, EnvelopeEnd end);
P4DELTA_WIDE_WHERE_PRESENT bson::BSONObj depthQuoteColumns(const quoter::QuoterRecords& records,
                                                           const ColumnOptions& options, EnvelopeEnd end);

}  // namespace p4delta
