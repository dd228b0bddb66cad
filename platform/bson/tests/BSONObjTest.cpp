/*
 * Checks reading, comparing and sharing of BSON documents. Most tests build a document with
 * BSONObjBuilder, take the finished object from obj() and read it back through lookups, iteration,
 * JSON or raw bytes. Two kinds of reads are held apart: strict ones such as Int() raise
 * bson::assertion on another type, while lenient ones such as numberInt() fall back to zero. The
 * remaining tests fix who owns the bytes behind an object and when two documents count as equal.
 */
#include "DocumentBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using bsontest::bytesOf;

// Builds one field for each of seven types, in the order that the round-trip test lists them. An
// embedded builder has to be closed before b.obj(): `sub` closes when its block ends, `a` through
// the explicit done().
bson::BSONObj sample() {
    bson::BSONObjBuilder b;
    b.append("i", 1);
    b.append("l", 2LL);
    b.append("d", 2.5);
    b.append("s", "x");
    b.append("t", true);
    {
        bson::BSONObjBuilder sub(b.subobjStart("o"));
        sub.append("k", "v");
    }
    bson::BSONArrayBuilder a(b.subarrayStart("a"));
    a.append(7).append("y");
    a.done();
    return b.obj();
}

// The smallest document is a four-byte little-endian length, 5, followed by the closing NUL. The
// expected string is given its size because the literal holds NUL bytes that would otherwise end
// it early.
TEST(BSONObj, EmptyDocumentIsFiveBytes) {
    const bson::BSONObj empty;
    EXPECT_EQ(bytesOf(empty), std::string("\x05\x00\x00\x00\x00", 5));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.nFields(), 0);
    EXPECT_EQ(empty.jsonString(), "{}");
    EXPECT_EQ(empty.toString(), "{}");
    EXPECT_EQ(bytesOf(bson::BSONObjBuilder().obj()), bytesOf(empty));
}

// Rebuilds a document from nothing but its bytes, then reads it by position and by name. Iteration
// must give the fields in the order they were appended.
TEST(BSONObj, RoundTripThroughBytesKeepsFieldsTypesAndOrder) {
    const bson::BSONObj original = sample();
    const std::string bytes = bytesOf(original);
    const bson::BSONObj copy(bytes.data(), bytes.size());

    const char* names[] = {"i", "l", "d", "s", "t", "o", "a"};
    const bson::BSONType types[] = {bson::NumberInt, bson::NumberLong, bson::NumberDouble, bson::String,
                                    bson::Bool,      bson::Object,     bson::Array};
    bson::BSONObjIterator it(copy);
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(it.more());
        const bson::BSONElement e = it.next();
        EXPECT_STREQ(e.fieldName(), names[i]);
        EXPECT_EQ(e.type(), types[i]);
    }
    EXPECT_FALSE(it.more());
    // Going past the last field is allowed: next() then gives the end-of-object element instead of
    // raising.
    EXPECT_TRUE(it.next().eoo());

    EXPECT_EQ(copy["i"].Int(), 1);
    EXPECT_EQ(copy["l"].Long(), 2);
    EXPECT_EQ(copy["d"].Double(), 2.5);
    EXPECT_EQ(copy["s"].String(), "x");
    EXPECT_TRUE(copy["t"].Bool());
    EXPECT_EQ(copy["o"].Obj()["k"].String(), "v");
    // Array elements are stored under their decimal index as the name, so the first is "0" and the
    // second "1".
    const std::vector<bson::BSONElement> array = copy["a"].Array();
    ASSERT_EQ(array.size(), 2u);
    EXPECT_STREQ(array[0].fieldName(), "0");
    EXPECT_EQ(array[0].Int(), 7);
    EXPECT_STREQ(array[1].fieldName(), "1");
    EXPECT_EQ(array[1].String(), "y");
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.nFields(), 7);
}

TEST(BSONObj, RoundTripThroughJson) {
    const bson::BSONObj original = sample();
    const std::string json = original.jsonString();
    // The text shows no difference between int32 1 and int64 2, so the integer width is lost on
    // the way through JSON.
    EXPECT_EQ(json, R"({"i":1,"l":2,"d":2.5,"s":"x","t":true,"o":{"k":"v"},"a":[7,"y"]})");
    const bson::BSONObj back = bson::fromjson(json);
    EXPECT_EQ(back, original);  // int64 2 reads back as int32 2: numbers are one kind
    EXPECT_EQ(back["d"].type(), bson::NumberDouble);
}

// A lookup by name stops at the first match, so of the two fields "k" the value 1 is found and 2
// can be reached by iterating.
TEST(BSONObj, LookupsGiveTheFirstMatchOrEndOfObject) {
    bson::BSONObjBuilder b;
    b.append("k", 1).append("k", 2);
    {
        // Both builders end at the closing brace, in reverse order of declaration: `list` closes
        // before `inner`, and `inner` before `b` goes on.
        bson::BSONObjBuilder inner(b.subobjStart("in"));
        bson::BSONArrayBuilder list(inner.subarrayStart("list"));
        list.append("zero").append("one");
    }
    const bson::BSONObj obj = b.obj();
    EXPECT_EQ(obj.nFields(), 3);  // duplicate names are kept
    EXPECT_EQ(obj["k"].Int(), 1);
    // Each part of the path is one lookup: "in", then "list", then the element named "1".
    EXPECT_EQ(obj.getFieldDotted("in.list.1").String(), "one");
    EXPECT_TRUE(obj.getFieldDotted("in.list.2").eoo());
    // "k" holds a number, so there is nothing to descend into. The path then ends in an
    // end-of-object element, as for a missing field.
    EXPECT_TRUE(obj.getFieldDotted("k.x").eoo());
    EXPECT_TRUE(obj.hasField("in"));

    // A missing field can be used without a check first: its name is empty and lenient reads give
    // 0 and "".
    const bson::BSONElement missing = obj["absent"];
    EXPECT_TRUE(missing.eoo());
    EXPECT_STREQ(missing.fieldName(), "");
    EXPECT_EQ(missing.numberInt(), 0);
    EXPECT_EQ(missing.str(), "");
    EXPECT_FALSE(obj.hasField("absent"));
}

// A strict read names the problem in the assertion. For "n" the message gives the stored type and
// then the wanted one: 16 is int32 and 2 is string.
TEST(BSONObj, StrictReadsRaiseOnAnotherType) {
    bson::BSONObjBuilder b;
    b.append("n", 5).append("s", "text");
    const bson::BSONObj obj = b.obj();
    try {
        obj["n"].String();
        FAIL() << "a string read of an int32 must raise";
    } catch (const bson::assertion& e) {
        EXPECT_EQ(e.code(), 13111u);
        EXPECT_STREQ(e.what(), "wrong type for field (n) 16 != 2");
    }
    try {
        // A missing field has no type to report, so the message has another form under the same
        // code, 13111.
        obj["nope"].Int();
        FAIL();
    } catch (const bson::assertion& e) {
        EXPECT_EQ(e.code(), 13111u);
        EXPECT_STREQ(e.what(), "field not found, expected type 16");
    }
    try {
        // Obj() reports a wrong type under its own code, 10065, not the 13111 of the scalar reads.
        obj["s"].Obj();
        FAIL();
    } catch (const bson::assertion& e) {
        EXPECT_EQ(e.code(), 10065u);
        EXPECT_STREQ(e.what(), "invalid parameter: expected an object (s)");
    }
    // Strict reads do not convert between number types either: an int32 is refused by Long() and
    // Double(), although numberLong() and numberDouble() would convert it.
    EXPECT_THROW(obj["n"].Long(), bson::assertion);
    EXPECT_THROW(obj["n"].Double(), bson::assertion);
    EXPECT_THROW(obj["n"].Bool(), bson::assertion);
    EXPECT_THROW(obj["s"].Array(), bson::assertion);
    int len = 0;
    EXPECT_THROW(obj["s"].binData(len), bson::assertion);
    EXPECT_THROW(obj["s"].codeWScopeObject(), bson::assertion);
}

// Lenient number reads: doubles truncate toward zero and saturate, int64 keeps its low 32 bits.
TEST(BSONElement, NumberReads) {
    // One stored value with the results expected from the three lenient reads; `what` labels a
    // failing row.
    struct Case {
        const char* what;
        bson::BSONObj obj;
        int asInt;
        long long asLong;
        double asDouble;
    };
    // The type of the argument picks the append overload, so one(2.9) stores a double and
    // one(-1LL) an int64.
    auto one = [](auto value) {
        bson::BSONObjBuilder b;
        b.append("v", value);
        return b.obj();
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For int64, 4294967301 is 2^32 + 5, so its low 32 bits leave 5. The smallest int and long
    // long are written as a subtraction because their magnitude does not fit a literal of the same
    // type. The text "12" is not parsed, and a bool does not count as a number: both read as 0.
    const Case cases[] = {
        {"2.9", one(2.9), 2, 2, 2.9},
        {"-2.9", one(-2.9), -2, -2, -2.9},
        {"1e300", one(1e300), 2147483647, 9223372036854775807LL, 1e300},
        {"-1e300", one(-1e300), -2147483647 - 1, -9223372036854775807LL - 1, -1e300},
        {"int64 2^32+5", one(4294967301LL), 5, 4294967301LL, 4294967301.0},
        {"int64 -1", one(-1LL), -1, -1, -1.0},
        {"int32", one(-7), -7, -7, -7.0},
        {"text", one("12"), 0, 0, 0.0},
        {"bool", one(true), 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        const bson::BSONElement e = c.obj["v"];
        EXPECT_EQ(e.numberInt(), c.asInt) << c.what;
        EXPECT_EQ(e.numberLong(), c.asLong) << c.what;
        EXPECT_EQ(e.numberDouble(), c.asDouble) << c.what;
    }
    // NaN is kept out of the table because it is unequal to itself, so the asDouble comparison
    // would fail for it.
    EXPECT_EQ(one(nan)["v"].numberInt(), 0);
    EXPECT_EQ(one(nan)["v"].numberLong(), 0);
}

// `inner` is declared outside the block so that it outlives both `outer` and `copy`. It then has
// to hold the buffer by itself.
TEST(BSONObj, CopiesAndEmbeddedDocumentsShareTheBuffer) {
    bson::BSONObj inner;
    const char* start = nullptr;
    {
        const bson::BSONObj outer = sample();
        const bson::BSONObj copy = outer;  // NOLINT: the copy is the point
        EXPECT_EQ(copy.objdata(), outer.objdata());
        inner = outer["o"].Obj();
        start = outer.objdata();
        // An address strictly between the start and the end of the outer document shows that Obj()
        // points into the same buffer.
        EXPECT_GT(inner.objdata(), start);
        EXPECT_LT(inner.objdata(), start + outer.objsize());
    }
    // The embedded document keeps the whole buffer alive.
    EXPECT_EQ(inner["k"].String(), "v");
    EXPECT_TRUE(inner.isOwned());
}

// A borrowed object points straight at the caller's bytes, so `bytes` must outlive `view`.
// getOwned() gives an equal document at another address that no longer depends on them.
TEST(BSONObj, BorrowedBytesAreReadInPlaceUntilOwned) {
    const std::string bytes = bytesOf(sample());
    const bson::BSONObj view = bson::BSONObj::borrow(bytes.data(), bytes.size());
    EXPECT_EQ(view.objdata(), bytes.data());
    EXPECT_FALSE(view.isOwned());
    const bson::BSONObj owned = view.getOwned();
    EXPECT_TRUE(owned.isOwned());
    EXPECT_NE(owned.objdata(), bytes.data());
    EXPECT_EQ(owned, view);
}

// Equality as the market-status comparison needs it: names and values by position, the three
// number types as one kind.
TEST(BSONObj, ValueEquality) {
    // Runs the given function on a fresh builder, so each comparison can state its two documents
    // on one line.
    auto doc = [](auto build) {
        bson::BSONObjBuilder b;
        build(b);
        return b.obj();
    };
    const bson::BSONObj a = doc([](bson::BSONObjBuilder& b) { b.append("x", 1).append("y", "s"); });
    EXPECT_EQ(a, doc([](bson::BSONObjBuilder& b) { b.append("x", 1.0).append("y", "s"); }));
    EXPECT_EQ(a, doc([](bson::BSONObjBuilder& b) { b.append("x", 1LL).append("y", "s"); }));
    EXPECT_NE(a, doc([](bson::BSONObjBuilder& b) { b.append("x", 1.5).append("y", "s"); }));
    EXPECT_NE(a, doc([](bson::BSONObjBuilder& b) { b.append("y", "s").append("x", 1); }));  // order counts
    EXPECT_NE(a, doc([](bson::BSONObjBuilder& b) { b.append("x", 1); }));
    // A bool is not one of the number types, so true differs from 1.
    EXPECT_NE(a, doc([](bson::BSONObjBuilder& b) { b.append("x", true).append("y", "s"); }));
    EXPECT_NE(a, doc([](bson::BSONObjBuilder& b) { b.append("x", 1).append("y", "t"); }));
    // 2^53 + 1 is not the double 2^53, although a conversion to double would say so.
    EXPECT_NE(doc([](bson::BSONObjBuilder& b) { b.append("x", 9007199254740993LL); }),
              doc([](bson::BSONObjBuilder& b) { b.append("x", 9007199254740992.0); }));
    // Two NaN values count as equal here, unlike with ==. Without this a document holding NaN
    // would differ from its own copy.
    const double nan = std::nan("");
    EXPECT_EQ(doc([&](bson::BSONObjBuilder& b) { b.append("x", nan); }),
              doc([&](bson::BSONObjBuilder& b) { b.append("x", nan); }));
    // Embedded documents compare by the same rule.
    EXPECT_EQ(doc([](bson::BSONObjBuilder& b) { bson::BSONObjBuilder(b.subobjStart("o")).append("n", 3); }),
              doc([](bson::BSONObjBuilder& b) { bson::BSONObjBuilder(b.subobjStart("o")).append("n", 3.0); }));
    // So do the scopes of code with scope, behind code compared by its bytes.
    const bson::BSONObj code = bson::fromjson(R"({"c":{"$code":"f","$scope":{"n":3}}})");
    EXPECT_EQ(code["c"].codeWScopeObject()["n"].Int(), 3);
    // The scope follows the number rule as well: int32 3 equals int64 3.
    EXPECT_EQ(code, bson::fromjson(R"({"c":{"$code":"f","$scope":{"n":{"$numberLong":"3"}}}})"));
    EXPECT_NE(code, bson::fromjson(R"({"c":{"$code":"g","$scope":{"n":3}}})"));
    // "f" is a prefix of "ff", so the lengths of the code have to be compared too.
    EXPECT_NE(code, bson::fromjson(R"({"c":{"$code":"ff","$scope":{"n":3}}})"));
    EXPECT_NE(code, bson::fromjson(R"({"c":{"$code":"f","$scope":{"n":4}}})"));
    EXPECT_NE(code, bson::fromjson(R"({"c":{"$code":"f","$scope":{"m":3}}})"));
    EXPECT_NE(code, bson::fromjson(R"({"c":{"$code":"f"}})"));
    // Missing fields are end-of-object elements: with no value, equal to each other only.
    const bson::BSONElement missing = a["none"];
    EXPECT_EQ(missing.valuesize(), 0);
    EXPECT_TRUE(missing.valuesEqual(bson::BSONObj()["other"]));
    EXPECT_FALSE(missing.valuesEqual(a["y"]));
}

// The builder is destroyed while the stack unwinds, before the handler reads the field. The thrown
// object must therefore keep its bytes alive without it.
TEST(BSONObj, ThrownAndCaughtAsAnExceptionObject) {
    try {
        bson::BSONObjBuilder b;
        b.append("error", "not logined");
        throw b.obj();
    } catch (const bson::BSONObj& refusal) {
        EXPECT_EQ(refusal["error"].String(), "not logined");
    }
}

}  // namespace
