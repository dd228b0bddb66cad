#include <gtest/gtest.h>

#include <memory>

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

TEST(QuoterBsonRaw, NullRecordGivesTheEmptyDocument) {
    EXPECT_TRUE(quoterBase2BsonRaw(3000, nullptr).isEmpty());
}

}  // namespace
}  // namespace quoter
