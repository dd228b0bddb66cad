/*
 * Checks how encodeQuoteColumns picks a form for a series by its kind number and what it writes
 * back into the caller's options. Some kinds wrap the records' raw documents in a list, and a kind
 * without an encoder of its own goes through a container of typed columns. The tests read the
 * result back with inflateColumns or containerColumnsOf, and also cover empty lists, null slots
 * and failed compression.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "p4delta/BlockError.h"
#include "p4delta/CP4FieldData.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterBsonRaw.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

using testing::containerColumnsOf;
using testing::keysOf;

// PT and CP set this envelope apart from the container's, which has a "Z" and neither of the two.
const std::vector<std::string> kEnvelopeWithTick = {"B", "T", "HIS", "DV", "DT", "PT", "CP"};

std::shared_ptr<quoter::KLineData> bar(int64_t time, double close, int64_t volume) {
    auto record = std::make_shared<quoter::KLineData>(time);
    record->open = record->high = record->low = record->close = close;
    record->volume = volume;
    record->suspendFlag = 1;
    return record;
}

// The list is numbered without gaps, so records[2] is found under "1" once the null slot is
// dropped. recordCount and DT still count all three slots. Options are built anew for each kind
// because the call writes to them.
TEST(QuoteColumns, RawRecordKindsCarryTheRecordsDocuments) {
    const quoter::QuoterRecords records = {bar(60000, 10.5, 300), nullptr, bar(120000, 10.6, 100)};
    for (const int32_t metaId : {2009, 2012, 4000, 4015, 5004, 7001, 7005, 7011}) {
        SCOPED_TRACE(metaId);
        ColumnOptions options;
        options.priceTick = 0.05;
        options.pricePrecision = 3;
        const bson::BSONObj result = encodeQuoteColumns("SH", "600000", metaId, records, options);
        EXPECT_EQ(keysOf(result), kEnvelopeWithTick);
        EXPECT_EQ(options.recordCount, 3);
        EXPECT_EQ(result["DT"].Long(), 3);
        EXPECT_DOUBLE_EQ(result["PT"].Double(), 0.05);
        EXPECT_EQ(result["CP"].Int(), 3);
        const bson::BSONObj documents = inflateColumns(result)["C"].Obj();
        ASSERT_EQ(documents.nFields(), 2) << "the null slot is skipped";
        EXPECT_EQ(documents["0"].Obj(), quoter::quoterBase2BsonRaw(metaId, records[0]));
        EXPECT_EQ(documents["1"].Obj(), quoter::quoterBase2BsonRaw(metaId, records[2]));
    }
}

TEST(QuoteColumns, RawRecordKindWithoutRecordsStillWrapsAnEmptyList) {
    ColumnOptions options;
    const bson::BSONObj result = encodeQuoteColumns("SH", "600000", 7005, {}, options);
    EXPECT_EQ(keysOf(result), kEnvelopeWithTick);
    EXPECT_EQ(inflateColumns(result), bson::fromjson(R"({"C": []})"));
}

// Unlike a raw record kind, an unlisted kind with no records gets no envelope. recordCount starts
// at 99 to show that the call resets it even on this short path.
TEST(QuoteColumns, UnlistedKindWithoutRecordsIsTheEmptyList) {
    ColumnOptions options;
    options.recordCount = 99;
    EXPECT_EQ(encodeQuoteColumns("SH", "600000", 9100, {}, options),
              bson::fromjson(R"({"C": []})"));
    EXPECT_EQ(options.recordCount, 0);
}

// A kind without an encoder of its own goes through the container over the raw documents and
// decodes back field by field (prices in the instrument's default tick, times in seconds).
TEST(QuoteColumns, UnlistedKindTakesTheContainerAndDecodesBack) {
    const quoter::QuoterRecords records = {bar(1700000000000, 10.5, 300),
                                           bar(1700000060499, 10.61, 100)};
    ColumnOptions options;
    const bson::BSONObj result = encodeQuoteColumns("SH", "600000", 9100, records, options);
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"T", "Z", "HIS", "DV", "DT"}));
    const auto columns = containerColumnsOf(result);
    // 1700000060499 ms loses its 499 ms. The closes are in ticks of 0.01, and the volumes come out
    // times 100 as well, while suspendFlag keeps its value.
    EXPECT_EQ(columns.at("G").values, (std::vector<int32_t>{1700000000, 1700000060}));
    EXPECT_EQ(columns.at("close").values, (std::vector<int32_t>{1050, 1061}));
    EXPECT_EQ(columns.at("volume").values, (std::vector<int32_t>{30000, 10000}));
    EXPECT_EQ(columns.at("suspendFlag").type, COLUMN_INT32);
    EXPECT_EQ(columns.at("suspendFlag").values, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(columns.size(), 16u) << "the time and the bar's fifteen fields";
}

// The caller's compressType of 1 is overridden and 0 is written back to the options, so they agree
// with the T of the result.
TEST(QuoteColumns, Kind5002AlwaysUsesTheZlibContainer) {
    ColumnOptions options;
    options.compressType = 1;
    const bson::BSONObj result =
        encodeQuoteColumns("SH", "600000", 5002, {bar(60000, 1, 1)}, options);
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"T", "Z", "HIS", "DV", "DT"}));
    EXPECT_EQ(result["T"].Int(), 0);
    EXPECT_EQ(options.compressType, 0);
}

// The four kinds take different encoding paths, and all must report the failure by throwing, not
// by returning a result. ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining kinds.
TEST(QuoteColumns, FailedCompressionLeavesTheCallAsAnError) {
    for (const int32_t metaId : {3001, 4011, 7005, 9100}) {
        ColumnOptions options;
        options.compressType = 9;
        try {
            encodeQuoteColumns("SH", "600000", metaId, {bar(60000, 1, 1)}, options);
            ADD_FAILURE() << "metaId " << metaId << " sent columns it could not compress";
        } catch (const utils::KDError& e) {
            EXPECT_EQ(e.errorID(), kErrorCompress) << e.errorMsg();
        }
    }
}

}  // namespace
}  // namespace p4delta
