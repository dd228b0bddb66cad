/*
 * Checks encodeGenericColumns, which turns the records in the array C into one column per field of
 * the first record, stores numbers as int32 multiples of a scale, and wraps the compressed columns
 * in an envelope. Most tests write records as JSON, encode them through encodeJson and read the
 * columns back with containerColumnsOf; the layout test inflates the result and looks at the
 * stored objects themselves. Other tests cover input returned as it came, refused records, failed
 * compression and the saturation warning. The last one calls quantise directly, without an
 * envelope.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "HexBytes.h"
#include "p4delta/BlockError.h"
#include "p4delta/CP4FieldData.h"
#include "p4delta/GenericColumns.h"
#include "utils/KDError.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

namespace p4delta {
namespace {

using testing::containerColumnsOf;
using testing::keysOf;

// An instrument whose default price tick is 0.01, and a metaId without special scale rows.
const std::string kMarket = "SH";
const std::string kCode = "600000";
constexpr int32_t kMetaId = 9100;

// The JSON spelling picks the column type: 7 parses as int32, 7.0 as double and {"$numberLong":
// "7"} as int64.
bson::BSONObj encodeJson(const std::string& json, ColumnOptions options = ColumnOptions()) {
    return encodeGenericColumns(kMarket, kCode, kMetaId, bson::fromjson(json), options);
}

// binData returns a pointer into the document and sets the length, so the document must outlive
// this call; the returned text is independent of it.
std::string bytesOf(const bson::BSONElement& element) {
    int length = 0;
    const char* data = element.binData(length);
    return testing::toHex(std::vector<uint8_t>(data, data + length));
}

TEST(GenericColumns, NumbersAndTextsBecomeColumnsWithTheirScales) {
    const auto columns = containerColumnsOf(
        encodeJson(R"({"C": [{"a": 1.25, "b": "x"}, {"a": 1.5, "b": "y"}]})"));
    ASSERT_EQ(columns.size(), 2u);
    const ContainerColumn& a = columns.at("a");
    EXPECT_EQ(a.type, COLUMN_DOUBLE);
    EXPECT_DOUBLE_EQ(a.scale, 0.01);
    // Stored values are counts of ticks: 1.25 / 0.01 = 125 and 1.5 / 0.01 = 150.
    EXPECT_EQ(a.values, (std::vector<int32_t>{125, 150}));
    const ContainerColumn& b = columns.at("b");
    EXPECT_EQ(b.type, COLUMN_STRING);
    EXPECT_DOUBLE_EQ(b.scale, 0.01) << "a text column still reports the default tick";
    EXPECT_EQ(b.strings, (std::vector<std::string>{"x", "y"}));
}

struct FieldCase {
    const char* why;
    // Holds the array alone; the test wraps it as {"C": ...} before parsing.
    const char* records;  // the "C" array
    const char* name;
    int32_t type;
    double scale;
    // For an array column, the elements of all records one after another; lengths tells where each
    // record's part ends.
    std::vector<int32_t> values;
    // Stays empty for a scalar column, which has no per-record lengths.
    std::vector<int32_t> lengths;
};

const FieldCase kFieldCases[] = {
    {"an int32 keeps its values at scale 1", R"([{"n": 7}, {"n": -3}])", "n", COLUMN_INT32, 1,
     {7, -3}, {}},
    {"an int32 column truncates a later double", R"([{"n": 7}, {"n": 2.9}])", "n", COLUMN_INT32,
     1, {7, 2}, {}},
    {"G is a time in ms: seconds, rounded half away from zero",
     R"([{"G": {"$numberLong": "1500"}}, {"G": {"$numberLong": "1499"}},
         {"G": {"$numberLong": "-1500"}}, {"G": {"$numberLong": "1700000000500"}}])",
     "G", COLUMN_INT64, 1000, {2, 1, -2, 1700000001}, {}},
    {"Q keeps scale 1", R"([{"Q": 2.5}, {"Q": -2.5}])", "Q", COLUMN_DOUBLE, 1, {3, -3}, {}},
    {"a double rounds half away from zero in ticks", R"([{"p": 0.005}, {"p": -0.015}])", "p",
     COLUMN_DOUBLE, 0.01, {1, -2}, {}},
    {"an int32 array flattens, with one length per record",
     R"([{"v": [1, 2, 3]}, {"v": []}, {"v": [4]}])", "v", COLUMN_INT32_ARRAY, 1, {1, 2, 3, 4},
     {3, 0, 1}},
    {"a double array is quantised element by element", R"([{"v": [1.0, 0.02]}, {"v": [0.5]}])",
     "v", COLUMN_DOUBLE_ARRAY, 0.01, {100, 2, 50}, {2, 1}},
    {"a later record without the field adds nothing", R"([{"n": 1}, {}, {"n": 3}])", "n",
     COLUMN_INT32, 1, {1, 3}, {}},
    {"a later scalar in an array column counts as an empty array",
     R"([{"v": [5]}, {"v": 6}])", "v", COLUMN_INT32_ARRAY, 1, {5}, {1, 0}},
    {"int64 results outside int32 saturate",
     R"([{"v": {"$numberLong": "100000000000"}}, {"v": {"$numberLong": "-100000000000"}}])", "v",
     COLUMN_INT64, 0.01, {INT32_MAX, INT32_MIN}, {}},
};

TEST(GenericColumns, FieldTypesScalesAndValues) {
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.why);
        const auto columns =
            containerColumnsOf(encodeJson(std::string(R"({"C": )") + c.records + "}"));
        // Fatal on purpose: at() below would throw for a missing column. It ends the whole test,
        // so later cases do not run after it.
        ASSERT_EQ(columns.count(c.name), 1u);
        const ContainerColumn& column = columns.at(c.name);
        EXPECT_EQ(column.type, c.type);
        EXPECT_DOUBLE_EQ(column.scale, c.scale);
        EXPECT_EQ(column.values, c.values);
        EXPECT_EQ(column.lengths, c.lengths);
    }
}

TEST(GenericColumns, TextColumnsTakeWhatIsNotATextAsEmpty) {
    const auto columns = containerColumnsOf(encodeJson(
        R"({"C": [{"s": "a", "t": ["x", "y"]}, {"s": 5, "t": ["z", 1]}, {"s": "c", "t": []}]})"));
    // A value of the wrong type keeps its place as an empty text, so later texts stay aligned with
    // their records. A field that is absent adds no entry at all.
    EXPECT_EQ(columns.at("s").strings, (std::vector<std::string>{"a", "", "c"}));
    const ContainerColumn& t = columns.at("t");
    EXPECT_EQ(t.type, COLUMN_STRING_ARRAY);
    EXPECT_EQ(t.strings, (std::vector<std::string>{"x", "y", "z", ""}));
    // The non-text element 1 counts as an element, giving lengths 2, 2 and 0 for the four stored
    // strings.
    EXPECT_EQ(t.lengths, (std::vector<int32_t>{2, 2, 0}));
}

TEST(GenericColumns, OnlyTheFirstRecordsFieldsBecomeColumns) {
    // Field "late" first appears in the second record, so it is dropped without an error. Field
    // "a" is matched by name, although its position differs between the two records.
    const auto columns =
        containerColumnsOf(encodeJson(R"({"C": [{"b": 1, "a": 2}, {"a": 3, "late": 4}]})"));
    EXPECT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns.count("late"), 0u);
    EXPECT_EQ(columns.at("a").values, (std::vector<int32_t>{2, 3}));
}

// Exact bytes: a column object is M, T, P, D, DS (numbers), M, T, P, S, DS (texts), with I, IS
// after them for arrays, or M, T, P alone for a type 0 field; the columns come in name order.
// The int32 delta block of 100, 103, 101, 101 is the one the block layer documents.
TEST(GenericColumns, ColumnObjectLayout) {
    // The last record holds only "n", which makes the counts differ: DS is 4 for "n" but 3 for
    // "s".
    const bson::BSONObj inner = inflateColumns(encodeJson(
        R"({"C": [{"n": 100, "s": "x", "doc": {"k": 1}, "arr": [1]},
                  {"n": 103, "s": "y", "doc": {}, "arr": [2, 3]},
                  {"n": 101, "s": "z", "doc": {}, "arr": []}, {"n": 101}]})"));
    EXPECT_EQ(keysOf(inner), (std::vector<std::string>{"D"}));
    const bson::BSONObj objects = inner["D"].Obj();
    ASSERT_EQ(objects.nFields(), 4);
    // The positions rely on name order, not on the order in the JSON, where "n" comes first and
    // "arr" last.
    const bson::BSONObj arr = objects[0].Obj(), doc = objects[1].Obj(), n = objects[2].Obj(),
                        s = objects[3].Obj();
    EXPECT_EQ(arr["M"].String(), "arr");
    EXPECT_EQ(keysOf(arr), (std::vector<std::string>{"M", "T", "P", "D", "DS", "I", "IS"}));
    EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"M", "T", "P"}));
    EXPECT_EQ(doc["T"].Int(), COLUMN_NONE);
    EXPECT_EQ(keysOf(n), (std::vector<std::string>{"M", "T", "P", "D", "DS"}));
    // Comparing the raw block pins the stored format itself; a round trip would still pass if
    // writer and reader changed together.
    EXPECT_EQ(bytesOf(n["D"]),
              "02 00 00 00 01 00 00 00 02 00 00 00 04 00 00 00 64 00 00 00 CB 2C 00 00 00 00 00 "
              "00 00 00");
    EXPECT_EQ(n["DS"].Int(), 4);
    EXPECT_EQ(keysOf(s), (std::vector<std::string>{"M", "T", "P", "S", "DS"}));
    EXPECT_EQ(s["DS"].Int(), 3);
    // T and P keep one BSON type whatever the column: a scale of 1 is stored as the double 1.0,
    // not as an integer.
    for (const bson::BSONObj& column : {arr, doc, n, s}) {
        EXPECT_EQ(column["T"].type(), bson::NumberInt);
        EXPECT_EQ(column["P"].type(), bson::NumberDouble);
    }
}

TEST(GenericColumns, EnvelopeKeysFollowTheCompressType) {
    ColumnOptions options;
    options.his = 7;
    options.dv = 3;
    // Deliberately not the number of records in the JSON, which is one: DT must come from the
    // options. The three option values differ, so swapped fields would show.
    options.recordCount = 11;
    const char* json = R"({"C": [{"a": 1}]})";
    options.compressType = 0;
    const bson::BSONObj zlib = encodeJson(json, options);
    EXPECT_EQ(keysOf(zlib), (std::vector<std::string>{"T", "Z", "HIS", "DV", "DT"}));
    EXPECT_EQ(zlib["T"].Int(), 0);
    EXPECT_EQ(zlib["HIS"].Int(), 7);
    EXPECT_EQ(zlib["DV"].Int(), 3);
    EXPECT_EQ(zlib["DT"].type(), bson::NumberLong);
    EXPECT_EQ(zlib["DT"].Long(), 11);
    // The compress type decides both the value of T and the key of the compressed bytes, Z for 0
    // and B for 1; the other keys keep their places.
    options.compressType = 1;
    const bson::BSONObj gzip = encodeJson(json, options);
    EXPECT_EQ(keysOf(gzip), (std::vector<std::string>{"T", "B", "HIS", "DV", "DT"}));
    EXPECT_EQ(containerColumnsOf(gzip).at("a").values, std::vector<int32_t>{1});
}

TEST(GenericColumns, InputWithoutColumnsComesBackUnchanged) {
    // The cases are a missing C, an empty C, a first record without fields and a C that is no
    // array. The third gives no columns even though its second record has a field. The result
    // carries no envelope, so a caller cannot count on finding T or DT.
    for (const char* json : {R"({"X": 1})", R"({"C": []})", R"({"C": [{}, {"a": 1}]})",
                             R"({"C": 5})"}) {
        const bson::BSONObj input = bson::fromjson(json);
        EXPECT_EQ(encodeGenericColumns(kMarket, kCode, kMetaId, input, ColumnOptions()), input)
            << json;
    }
}

TEST(GenericColumns, RecordThatIsNoDocumentIsRefused) {
    try {
        // One bad element refuses the whole call, even after a valid first record; no partial
        // columns come back.
        encodeJson(R"({"C": [{"a": 1}, 5]})");
        FAIL() << "a number is no record";
    } catch (const bson::assertion& e) {
        EXPECT_EQ(e.code(), bson::kNotAnObject);
        EXPECT_STREQ(e.what(), "invalid parameter: expected an object (1)");
    }
}

TEST(GenericColumns, SaturationIsLoggedOncePerColumn) {
    // Must exist before the encoding starts, or the warning would be missed.
    utils::ScopedLogCapture capture;
    // Divided by 0.01, both "big" values reach 10^14 in size and saturate, while "ok" gives 100
    // and 200. That makes one warning covering two values, and none for "ok".
    encodeJson(R"({"C": [{"big": 1e12, "ok": 1.0}, {"big": -1e12, "ok": 2.0}]})");
    const auto lines = capture.matching("outside the int32 range");
    // Stops the test before lines[0] is read from an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_WARN);
    EXPECT_NE(lines[0].text.find("\"big\""), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("2 values"), std::string::npos) << lines[0].text;
}

TEST(GenericColumns, FailedCompressionIsAnError) {
    ColumnOptions options;
    options.compressType = 9;  // no such compressor
    try {
        // The record has a field because input without columns comes back uncompressed. The
        // failure arrives as a KDError, unlike the bson::assertion raised for a bad record.
        encodeJson(R"({"C": [{"a": 1}]})", options);
        FAIL() << "an unknown compress type cannot give columns";
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorID(), kErrorCompress);
    }
}

TEST(Quantise, ReadsTheElementAsTheColumnTypeSays) {
    // The column supplies only the scale here: the type passed to quantise decides how the element
    // is read, even where it differs from the type given to the column.
    CP4FieldData column("x", COLUMN_DOUBLE);
    // Dividing by 0.5 doubles the value, which shows when truncation happens: 2.9 read as int32
    // becomes 2 and then 4, while read as double it becomes 5.8 and rounds to 6.
    column.setScale(0.5);
    const bson::BSONObj doc =
        bson::fromjson(R"({"d": 2.9, "l": {"$numberLong": "4294967301"}, "s": "7"})");
    EXPECT_EQ(quantise(column, COLUMN_INT32, doc["d"]), 4) << "read as int32: 2, then / 0.5";
    EXPECT_EQ(quantise(column, COLUMN_INT32, doc["l"]), 10) << "low 32 bits of 2^32 + 5";
    EXPECT_EQ(quantise(column, COLUMN_DOUBLE, doc["d"]), 6) << "5.8 rounds to 6";
    // Read at full width, 4294967301 / 0.5 exceeds the int32 range and is held at the maximum,
    // where the int32 reading above gave 5 / 0.5 = 10.
    EXPECT_EQ(quantise(column, COLUMN_INT64, doc["l"]), INT32_MAX);
    EXPECT_EQ(quantise(column, COLUMN_DOUBLE, doc["s"]), 0) << "a text reads as 0";
    // The element does hold a number, 2.9; the text type alone makes the result 0.
    EXPECT_EQ(quantise(column, COLUMN_STRING, doc["d"]), 0) << "not a number column";
}

}  // namespace
}  // namespace p4delta
