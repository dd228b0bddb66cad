#pragma once
// The documents of quote records in the pushes to the Python client: one document per record, one
// field per value under the key the client reads, in a fixed order per record kind. Volumes that
// the records hold in 64 bits travel as the low 32 bits in the level arrays of ticks and level-2
// snapshots (the client's layout); every other value keeps its width.
#include "quoter/KLineData.h"
#include "quoter/LevelOrderData.h"
#include "quoter/LevelThousandData.h"
#include "quoter/OrderData.h"
#include "quoter/QuoteAux.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterBase.h"
#include "quoter/QuoterDepthData.h"
#include "quoter/TransactionData.h"

#include <bson/bson.hpp>

#include <memory>
#include <string>
#include <vector>

namespace se {

// The converters: each appends its kind's fields to the builder, in order.
void appendTickFields(bson::BSONObjBuilder& builder, const quoter::QuoterAllData& tick);               // 3000
void appendKLineFields(bson::BSONObjBuilder& builder, const quoter::KLineData& bar);                   // 3001
void appendDepthFields(bson::BSONObjBuilder& builder, const quoter::QuoterDepthData& snapshot);        // 1010
void appendQuoteAuxFields(bson::BSONObjBuilder& builder, const quoter::QuoteAux& statistics);          // 1011
void appendTransactionFields(bson::BSONObjBuilder& builder, const quoter::TransactionData& trade);     // 1801
void appendOrderFields(bson::BSONObjBuilder& builder, const quoter::OrderData& order);                 // 1802
void appendLevelThousandFields(bson::BSONObjBuilder& builder, const quoter::LevelThousandData& depth);  // 1803
void appendLevelOrderFields(bson::BSONObjBuilder& builder, const quoter::LevelOrderData& queues);      // 1804

// The document of a full tick snapshot (getFullTick): time, the time text timetag, prices, day
// figures, status and open interest, settlement prices and the five levels.
void appendFullTickFields(bson::BSONObjBuilder& builder, const quoter::QuoterAllData& tick, const std::string& timetag);

// The document of a record delivered on a series of the meta id: the converter the meta id names,
// applied to the record narrowed to that converter's class. Empty when the record is empty or of
// another class, or when no converter serves the meta id.
bson::BSONObj quoteRecordDocument(int metaId, const std::shared_ptr<quoter::QuoterBase>& record);

// Appends {key: [documents...]} to the builder: one array whose elements, keyed "0", "1", ..., are
// the documents embedded in list order.
void appendRecordList(bson::BSONObjBuilder& builder, const std::string& key, const std::vector<bson::BSONObj>& documents);

}  // namespace se
