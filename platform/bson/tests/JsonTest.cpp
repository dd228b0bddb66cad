/*
 * Checks both directions between JSON text and BSON: fromjson() reads extended JSON and
 * jsonString() writes the compact form. The main table pairs a text with the form it is written
 * in, then reads that form again and compares documents. Further tests cover the printing of
 * single elements, the type chosen for each number and the texts that must be refused.
 */
#include <bson/bson.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// How each element type is written, and that the text reads back to an equal document.
TEST(Json, ElementForms) {
    struct Case {
        const char* json;      // what fromjson reads
        const char* written;   // what jsonString writes
    };
    const Case cases[] = {
        {R"({"d":1.0})", R"({"d":1.0})"},
        {R"({"d":-0.0})", R"({"d":-0.0})"},
        {R"({"d":1e300})", R"({"d":1e+300})"},
        {R"({"d":0.1})", R"({"d":0.1})"},
        {R"({"d":{"$numberDouble":"NaN"}})", R"({"d":{"$numberDouble":"NaN"}})"},
        {R"({"d":{"$numberDouble":"-Infinity"}})", R"({"d":{"$numberDouble":"-Infinity"}})"},
        {R"({"i":-2147483648})", R"({"i":-2147483648})"},
        {R"({"l":9223372036854775807})", R"({"l":9223372036854775807})"},
        {R"({"s":"q\"b\\n\n t\t c\u0001"})", R"({"s":"q\"b\\n\n t\t c\u0001"})"},
        {R"({"s":"\u4e0a\u6d77"})", "{\"s\":\"\xE4\xB8\x8A\xE6\xB5\xB7\"}"},
        {R"({"z":"a\u0000b"})", R"({"z":"a\u0000b"})"},
        {R"({"b":{"$binary":{"base64":"AAEC/w==","subType":"00"}}})",
         R"({"b":{"$binary":{"base64":"AAEC/w==","subType":"00"}}})"},
        {R"({"b":{"$binary":{"base64":"YWI=","subType":"80"}}})", R"({"b":{"$binary":{"base64":"YWI=","subType":"80"}}})"},
        {R"({"b":{"$binary":{"base64":"AAEC","subType":"02"}}})", R"({"b":{"$binary":{"base64":"AAEC","subType":"02"}}})"},
        {R"({"o":{"$oid":"0123456789abcdef01234567"}})", R"({"o":{"$oid":"0123456789abcdef01234567"}})"},
        {R"({"t":{"$date":"2024-03-01T09:30:00.250Z"}})", R"({"t":{"$date":"2024-03-01T09:30:00.250Z"}})"},
        {R"({"t":{"$date":{"$numberLong":"-1"}}})", R"({"t":{"$date":{"$numberLong":"-1"}}})"},
        {R"({"n":null,"u":{"$undefined":true}})", R"({"n":null,"u":{"$undefined":true}})"},
        {R"({"r":{"$regularExpression":{"pattern":"^a","options":"i"}}})",
         R"({"r":{"$regularExpression":{"pattern":"^a","options":"i"}}})"},
        {R"({"ts":{"$timestamp":{"t":5,"i":7}}})", R"({"ts":{"$timestamp":{"t":5,"i":7}}})"},
        {R"({"m":{"$numberDecimal":"1.5"}})", R"({"m":{"$numberDecimal":"1.5"}})"},
        {R"j({"c":{"$code":"f()","$scope":{"x":1}}})j", R"j({"c":{"$code":"f()","$scope":{"x":1}}})j"},
        {R"j({"c":{"$code":"f()","$scope":{"l":{"$numberLong":"5"}}}})j", R"j({"c":{"$code":"f()","$scope":{"l":5}}})j"},
        {R"({"k":{"$minKey":1},"K":{"$maxKey":1}})", R"({"k":{"$minKey":1},"K":{"$maxKey":1}})"},
        {R"({"e":{},"a":[],"x":[{},[1]]})", R"({"e":{},"a":[],"x":[{},[1]]})"},
    };
    for (const Case& c : cases) {
        const bson::BSONObj obj = bson::fromjson(c.json);
        EXPECT_EQ(obj.jsonString(), c.written) << c.json;
        // Equality goes by value, not by number type: the int64 5 in the scope is written as 5 and
        // reads back as int32, yet the documents are equal. It also treats NaN as equal to NaN,
        // which that row needs.
        EXPECT_EQ(bson::fromjson(obj.jsonString()), obj) << c.json;
    }
}

TEST(Json, ElementToString) {
    const bson::BSONObj obj = bson::fromjson(R"({"name":"v","n":3})");
    EXPECT_EQ(obj["name"].toString(), R"("name":"v")");
    // Passing false leaves out the name and prints the value alone.
    EXPECT_EQ(obj["n"].toString(false), "3");
    EXPECT_EQ(bson::BSONElement().toString(), "");
}

// The form of a number picks its type: 3000000000 is above 2147483647 and becomes int64, the point
// in 2.0 makes a double, and $numberLong gives int64 even for a small value.
TEST(Json, ReaderTypes) {
    const bson::BSONObj obj = bson::fromjson(R"( {"i": 1, "big": 3000000000, "d": 2.0, "l": {"$numberLong": "2"}} )");
    EXPECT_EQ(obj["i"].type(), bson::NumberInt);
    EXPECT_EQ(obj["big"].type(), bson::NumberLong);
    EXPECT_EQ(obj["d"].type(), bson::NumberDouble);
    EXPECT_EQ(obj["l"].type(), bson::NumberLong);
    // An empty text stands for an empty document, whereas a text of blanks is refused in the next
    // test.
    EXPECT_TRUE(bson::fromjson("").isEmpty());
    EXPECT_TRUE(bson::fromjson("{}").isEmpty());
}

TEST(Json, InvalidTextRaises) {
    std::string deep;
    // The objects are never closed, so the text is invalid in any case; 5000 open levels must
    // still end in an ordinary assertion.
    for (int i = 0; i < 5000; ++i) deep += R"({"a":)";
    // A top-level array or number is refused because a document is needed, and so is anything but
    // blanks after the first one. The bytes C9 CF are not UTF-8, so JSON refuses them although a
    // BSON string may hold them.
    const std::string texts[] = {
        "{",
        R"({"a":})",
        R"({"a":1,})",
        R"({'a':1})",
        "not json",
        "   ",
        "[1,2]",
        "5",
        R"({"a":1} {"b":2})",
        R"({"a":1} x)",
        "{\"gbk\":\"\xC9\xCF\"}",
        deep,
    };
    for (const std::string& text : texts) {
        try {
            bson::fromjson(text);
            // Shortened so that the deeply nested text does not flood the output.
            ADD_FAILURE() << text.substr(0, 40) << " was accepted";
        } catch (const bson::assertion& e) {
            EXPECT_EQ(e.code(), 16619u) << text.substr(0, 40);
            // Each refusal carries the same code and prefix, whatever is wrong with the text.
            EXPECT_EQ(std::string(e.what()).rfind("invalid JSON: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
