/*
 * Converts records with quoterBase2BsonRaw and reads the documents back, checking names, order and
 * stored BSON types. Types are compared explicitly because a reader of the raw form depends on the
 * width, not just the value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quoter/QuoterAllData.h"
#include "quoter/QuoterBsonRaw.h"

namespace quoter {
namespace {

TEST(QuoterBsonRaw, TimeTagLeadsUnderGAsInt64) {
    const auto record = std::make_shared<QuoterBase>(1700000000123);
    const bson::BSONObj raw = quoterBase2BsonRaw(3004, record);
    ASSERT_EQ(raw.nFields(), 1);
    EXPECT_EQ(raw.firstElement().fieldName(), std::string("G"));
    EXPECT_EQ(raw["G"].type(), bson::NumberLong);
    EXPECT_EQ(raw["G"].Long(), 1700000000123);
}

// Fields follow the time tag in record order, each with its stored type; fixed arrays become
// arrays of that type.
TEST(QuoterBsonRaw, RecordFieldsKeepOrderAndTypes) {
    auto tick = std::make_shared<QuoterAllData>(60000);
    tick->lastPrice = 10.5;
    // This is 2^32 + 5, so a volume cut to 32 bits would come back as 5.
    tick->volume = 4294967301;
    tick->openInt = -2;
    tick->askVol[4] = 7;
    const bson::BSONObj raw = quoterBase2BsonRaw(3000, tick);
    // The time tag and 28 record fields; adding a field to the record changes this count.
    EXPECT_EQ(raw.nFields(), 29);
    EXPECT_EQ(raw["lastPrice"].Double(), 10.5);
    EXPECT_EQ(raw["volume"].Long(), 4294967301);
    EXPECT_EQ(raw["openInt"].type(), bson::NumberInt);
    EXPECT_EQ(raw["openInt"].Int(), -2);
    const bson::BSONObj askVol = raw["askVol"].Obj();
    // BSON arrays are keyed by decimal index, so the last of five slots is "4"; slots left unset
    // are written too.
    ASSERT_EQ(askVol.nFields(), 5);
    EXPECT_EQ(askVol["4"].type(), bson::NumberLong);
    EXPECT_EQ(askVol["4"].Long(), 7);
    EXPECT_EQ(raw["bidPrice"].Obj()["0"].type(), bson::NumberDouble);
    std::vector<std::string> keys;
    // Lookup by name says nothing about order, so the keys are collected by walking the document.
    for (bson::BSONObjIterator it(raw); it.more();) keys.push_back(it.next().fieldName());
    EXPECT_EQ(keys.front(), "G");
    EXPECT_EQ(keys[1], "lastPrice");
    EXPECT_EQ(keys.back(), "extra6");
}

TEST(QuoterBsonRaw, NullRecordGivesTheEmptyDocument) {
    EXPECT_TRUE(quoterBase2BsonRaw(3000, nullptr).isEmpty());
}

}  // namespace
}  // namespace quoter
