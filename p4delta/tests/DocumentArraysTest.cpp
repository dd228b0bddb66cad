/*
 * Checks how encodeQuoteColumns packs records for metaIds whose inner document holds an array of
 * documents or just a count. Each test builds records, encodes them, compares the outer keys in
 * order, then unpacks the result with inflateColumns and compares the inner document. That inner
 * document is SIZE with ELEMENTS for the record and count forms, and C for the payload form. The
 * last test feeds malformed payload bytes and expects an exception in place of a result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "p4delta/BlockError.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/BsonPayloadData.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterBsonRaw.h"
#include "quoter/SgtHgtOwnShareStatistic.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

using testing::keysOf;

// Compared as a vector, so the order of the keys counts as well as their presence. The payload
// metaIds give a shorter list that begins with T and lacks PT and CP.
const std::vector<std::string> kEnvelopeWithTick = {"B", "T", "HIS", "DV", "DT", "PT", "CP"};

// The bytes are stored unchecked, which lets the tests hand over broken documents as easily as
// good ones.
std::shared_ptr<quoter::BsonPayloadData> payload(int64_t time, const std::string& bytes) {
    auto r = std::make_shared<quoter::BsonPayloadData>(time);
    r->payload = bytes;
    return r;
}

// BSON contains NUL bytes, so the copy goes by objsize() and not by string end. An empty object
// gives five bytes: a four-byte length of 5 and the closing NUL.
std::string bytesOf(const bson::BSONObj& document) {
    return std::string(document.objdata(), static_cast<size_t>(document.objsize()));
}

TEST(RecordDocuments, OneRawDocumentPerRecordInOrder) {
    auto first = std::make_shared<quoter::KLineData>(60000);
    first->close = 1.5;
    auto second = std::make_shared<quoter::KLineData>(120000);
    second->close = 2.5;
    ColumnOptions options;
    const bson::BSONObj result =
        encodeQuoteColumns("SH", "600000", 3004, {first, nullptr, second}, options);
    EXPECT_EQ(keysOf(result), kEnvelopeWithTick);
    const bson::BSONObj inner = inflateColumns(result);
    EXPECT_EQ(keysOf(inner), (std::vector<std::string>{"SIZE", "ELEMENTS"}));
    EXPECT_EQ(inner["SIZE"].Int(), 2) << "the empty slot is skipped, not read";
    const bson::BSONObj elements = inner["ELEMENTS"].Obj();
    EXPECT_EQ(keysOf(elements), (std::vector<std::string>{"0", "1"}));
    // The expected elements come from the single-record conversion with the same metaId, so the
    // test ties the two together without listing fields. The second record takes index 1, not 2,
    // because the null leaves no gap.
    EXPECT_EQ(elements["0"].Obj(), quoter::quoterBase2BsonRaw(3004, first));
    EXPECT_EQ(elements["1"].Obj(), quoter::quoterBase2BsonRaw(3004, second));
}

TEST(SizeOnlyDocument, CountsTheRecordsAndReadsNone) {
    // One object shared by five slots: SIZE counts slots, not distinct records.
    const quoter::QuoterRecords five(5, std::make_shared<quoter::SgtHgtOwnShareStatistic>(0));
    for (const int32_t metaId : {2013, 2014, 9000}) {
        ColumnOptions options;
        const bson::BSONObj result = encodeQuoteColumns("SH", "600000", metaId, five, options);
        EXPECT_EQ(keysOf(result), kEnvelopeWithTick) << metaId;
        EXPECT_EQ(inflateColumns(result), bson::fromjson(R"({"SIZE": 5, "ELEMENTS": []})"))
            << metaId;
    }
}

TEST(PayloadDocuments, PayloadsInOrderWithoutTickOrPrecision) {
    const bson::BSONObj a = bson::fromjson(R"({"x": 1, "y": "two"})");
    ColumnOptions options;
    options.compressType = 1;
    const bson::BSONObj result = encodeQuoteColumns(
        "SH", "600000", 8500,
        {payload(1, bytesOf(a)), nullptr, payload(2, bytesOf(bson::BSONObj()))}, options);
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"T", "B", "HIS", "DV", "DT"}));
    EXPECT_EQ(result["T"].Int(), 1);
    // DT counts the null slot too, so it is 3 while C holds two documents.
    EXPECT_EQ(result["DT"].Long(), 3);
    const bson::BSONObj documents = inflateColumns(result)["C"].Obj();
    ASSERT_EQ(documents.nFields(), 2);
    EXPECT_EQ(documents["0"].Obj(), a);
    EXPECT_TRUE(documents["1"].Obj().isEmpty()) << "five bytes: the empty document";
}

TEST(PayloadDocuments, EmptyListStillGivesTheFullEnvelope) {
    for (const int32_t metaId : {8000, 8999}) {
        ColumnOptions options;
        const bson::BSONObj result = encodeQuoteColumns("SH", "600000", metaId, {}, options);
        EXPECT_EQ(keysOf(result), (std::vector<std::string>{"T", "B", "HIS", "DV", "DT"}));
        EXPECT_EQ(inflateColumns(result), bson::fromjson(R"({"C": []})"));
    }
}

// Payloads whose leading length lies about the bytes the record holds are refused, never read
// past (the sanitizer build would report a read beyond the payload's buffer).
TEST(PayloadDocuments, LyingLengthsAreRefused) {
    const std::string sound = bytesOf(bson::fromjson(R"({"k": 7})"));
    std::string tooLong = sound;
    // The length field is little-endian, so changing its first byte is enough. The document has 12
    // bytes, so it now claims 32.
    tooLong[0] = static_cast<char>(sound.size() + 20);
    std::string noTerminator = sound;
    noTerminator.back() = 'x';
    // The explicit lengths keep the NUL bytes, at which a plain literal would end. The
    // noTerminator case has a correct length and fails on its last byte alone.
    const std::string cases[] = {
        tooLong,                        // longer than the payload
        std::string("\x04\0\0\0", 4),   // below the smallest document
        std::string("\x05\0\0", 3),     // shorter than a length field
        std::string(),                  // no bytes at all
        noTerminator,                   // no closing NUL
        std::string("\xff\xff\xff\x7f\0", 5),  // far past any size
    };
    for (const std::string& bytes : cases) {
        ColumnOptions options;
        try {
            encodeQuoteColumns("SH", "600000", 8001, {payload(1, bytes)}, options);
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << bytes.size() << " payload bytes";
        } catch (const bson::assertion& e) {
            EXPECT_EQ(e.code(), bson::kInvalidObject);
            EXPECT_EQ(std::string(e.what()).rfind("Invalid BSONObj size:", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace p4delta
