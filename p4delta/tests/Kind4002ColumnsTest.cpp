/*
 * Encodes small buy/sell series of kind 4002 and reads them back as ten container columns,
 * checking name, type, scale and stored int32 values together. Records come from period(), pass
 * through encodeQuoteColumns, and are inflated before decoding, so each case exercises the full
 * path from record to column. A stored value times its scale gives the field back, up to rounding.
 * The cases cover a mixed series, the market's influence on the volume scale, and a series without
 * records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "HexBytes.h"
#include "p4delta/CP4FieldData.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/BuySellData.h"

namespace p4delta {
namespace {

using testing::containerColumnsOf;
using testing::keysOf;

// The order matters: the layout test compares it with the order of the decoded columns, and its
// table of expected rows follows the same sequence.
const std::vector<std::string> kNames = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "G"};

std::shared_ptr<quoter::BuySellData> period(int64_t time, int64_t buy, int64_t sell) {
    auto r = std::make_shared<quoter::BuySellData>(time);
    r->buyVolume = buy;
    r->sellVolume = sell;
    return r;
}

TEST(Kind4002Columns, ContainerLayoutWithoutTickOrPrecision) {
    auto r = period(1700000001999, 1234500, 2500);
    r->integer1 = 4294967296 + 7;  // the low 32 bits travel
    r->decimal1 = 0.125;
    r->integer2 = -3;
    r->decimal2 = -0.125;
    r->integer3 = 30;
    r->integer4 = 40;
    r->integer5 = 50;
    ColumnOptions options;
    options.compressType = 1;
    const bson::BSONObj result =
        encodeQuoteColumns("SZ", "000001", 4002, {r, nullptr, period(1700000060000, 0, 1)},
                           options);
    // No tick or precision was set, and neither appears among the keys. With compressType 1 the
    // payload sits under "B"; the default options of the empty series put it under "Z".
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"T", "B", "HIS", "DV", "DT"}));
    // Counts the records passed in, the null one included: 3 here, while each column below holds
    // only two values.
    EXPECT_EQ(result["DT"].Long(), 3);

    const std::vector<ContainerColumn> columns = decodeContainerColumns(inflateColumns(result));
    std::vector<std::string> names;
    for (const ContainerColumn& column : columns) names.push_back(column.name);
    EXPECT_EQ(names, kNames);

    struct Expected {
        int32_t type;
        double scale;
        std::vector<int32_t> values;
    };
    // Row i belongs to kNames[i]. For example 1234500 / 1000 = 1234.5 is stored as 1235, and 0.125
    // / 0.01 = 12.5 as 13.
    const Expected expected[] = {
        {COLUMN_INT64, 1000, {1235, 0}},   // buy volume / 1000, half away from zero
        {COLUMN_INT64, 1000, {3, 0}},      // 2.5 rounds to 3; 0.001 to 0
        {COLUMN_INT64, 1, {7, 0}},
        {COLUMN_DOUBLE, 0.01, {13, 0}},    // 12.5 rounds away from zero
        {COLUMN_INT64, 1, {-3, 0}},
        {COLUMN_DOUBLE, 0.01, {-13, 0}},
        {COLUMN_INT32, 1, {50, 0}},        // "6" holds the fifth integer
        {COLUMN_INT64, 1, {30, 0}},
        {COLUMN_INT64, 1, {40, 0}},
        {COLUMN_INT64, 1000, {1700000001, 1700000060}},  // seconds, truncated
    };
    for (size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(columns[i].name);
        EXPECT_EQ(columns[i].type, expected[i].type);
        EXPECT_DOUBLE_EQ(columns[i].scale, expected[i].scale);
        EXPECT_EQ(columns[i].values, expected[i].values);
    }
}

TEST(Kind4002Columns, VolumeScaleOnlyOnTheStockMarkets) {
    // The market must match exactly: "SHO" and the lower-case "sh" both fall back to scale 1.
    for (const auto& [market, scale] :
         std::vector<std::pair<std::string, double>>{{"SH", 1000}, {"SZ", 1000}, {"SHO", 1},
                                                     {"sh", 1}, {"IF", 1}}) {
        ColumnOptions options;
        const auto columns = containerColumnsOf(
            encodeQuoteColumns(market, "X", 4002, {period(0, 5000, 7000)}, options));
        EXPECT_DOUBLE_EQ(columns.at("0").scale, scale) << market;
        EXPECT_DOUBLE_EQ(columns.at("1").scale, scale) << market;
        // The stored value moves with the scale: a volume of 5000 is stored as 5 at scale 1000 and
        // as 5000 at scale 1.
        EXPECT_EQ(columns.at("0").values, std::vector<int32_t>{static_cast<int32_t>(5000 / scale)})
            << market;
    }
}

// All ten columns even without records, each an int32 delta block of count 0: the bare header.
TEST(Kind4002Columns, EmptySeriesKeepsTheTenColumns) {
    ColumnOptions options;
    const bson::BSONObj result = encodeQuoteColumns("SZ", "000001", 4002, {}, options);
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"T", "Z", "HIS", "DV", "DT"}));
    const bson::BSONObj objects = inflateColumns(result)["D"].Obj();
    // An assertion, so that the block loop cannot pass by visiting too few columns.
    ASSERT_EQ(objects.nFields(), 10);
    for (bson::BSONObjIterator it(objects); it.more();) {
        const bson::BSONObj column = it.next().Obj();
        int length = 0;
        const char* block = column["D"].binData(length);
        EXPECT_EQ(testing::toHex(std::vector<uint8_t>(block, block + length)),
                  "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
        EXPECT_EQ(column["DS"].Int(), 0);
    }
}

}  // namespace
}  // namespace p4delta
