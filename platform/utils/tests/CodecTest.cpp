/*
 * Checks how values of C++ types turn into BSON elements and back. The helpers write a value under
 * the key "v" with the codec of its own type, then may read that element with the codec of
 * another, which is how the numeric and text conversions are exercised. Further tests build
 * documents by hand to cover arrays, shared buffers, missing parts and element types that must be
 * refused. A refused read raises bson::assertion and must leave the target as it was.
 */
#include "utils/Codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One-field document holding value under "v", written by the codec of T.
template <typename T>
bson::BSONObj written(const T& value) {
    bson::BSONObjBuilder builder;
    utils::Codec<T>::instance().appendToBuilder(builder, "v", value);
    return builder.obj();
}

// Goes through the V2 entry point, so that its bytes can be compared with those of written().
template <typename T>
bson::BSONObj writtenV2(const T& value) {
    bson::BSONObjBuilder builder;
    utils::Codec<T>::instance().appendToBuilderV2(builder, "v", value);
    return builder.obj();
}

// Source picks the codec that writes and T the one that reads, so readBack<int>(2.9) reads a
// double as an int. The written document is a temporary that lives until the bsonValue statement
// ends.
template <typename T, typename Source>
T readBack(const Source& source, T start = T()) {
    utils::Codec<T>::instance().bsonValue(written(source)["v"], start);
    return start;
}

// The length comes from objsize because BSON contains zero bytes, at which a C string would stop.
std::string bytesOf(const bson::BSONObj& obj) { return std::string(obj.objdata(), obj.objsize()); }

TEST(Codec, WritesTheNaturalElementTypes) {
    bson::BSONObjBuilder inner;
    inner.append("k", 1);
    const bson::BSONObj document = inner.obj();
    EXPECT_EQ(written(true)["v"].type(), bson::Bool);
    EXPECT_EQ(written(7)["v"].type(), bson::NumberInt);
    EXPECT_EQ(written(7LL)["v"].type(), bson::NumberLong);
    EXPECT_EQ(written(0.5)["v"].type(), bson::NumberDouble);
    EXPECT_EQ(written(std::string("x"))["v"].type(), bson::String);
    EXPECT_EQ(written(document)["v"].type(), bson::Object);
    EXPECT_EQ(written(utils::KDError(300000, "function not realize")).jsonString(),
              R"({"v":{"ErrorID":300000,"ErrorMsg":"function not realize"}})");
    // A default error still writes both fields, with 0 and an empty text.
    EXPECT_EQ(written(utils::KDError()).jsonString(), R"({"v":{"ErrorID":0,"ErrorMsg":""}})");

    // V2 writes the same bytes for these types.
    EXPECT_EQ(bytesOf(writtenV2(7LL)), bytesOf(written(7LL)));
    EXPECT_EQ(bytesOf(writtenV2(utils::KDError(1, "e"))), bytesOf(written(utils::KDError(1, "e"))));
}

TEST(Codec, ArrayElementsTakeTheNextIndex) {
    bson::BSONObjBuilder builder;
    {
        // The inner scope matters: the array is closed when its builder is destroyed, which must
        // happen before builder.obj() is called.
        bson::BSONArrayBuilder list(builder.subarrayStart("list"));
        utils::Codec<int>::instance().appendToArrayBuilder(list, 1);
        utils::Codec<std::string>::instance().appendToArrayBuilder(list, "two");
        utils::Codec<utils::KDError>::instance().appendToArrayBuilder(list, utils::KDError(3, "three"));
    }
    EXPECT_EQ(builder.obj().jsonString(), R"({"list":[1,"two",{"ErrorID":3,"ErrorMsg":"three"}]})");
}

TEST(Codec, NumbersReadAcrossNumericTypes) {
    EXPECT_EQ(readBack<int>(2.9), 2);
    EXPECT_EQ(readBack<int>(-2.9), -2);
    // 4294967301 is 2^32 + 5, so 5 remains.
    EXPECT_EQ(readBack<int>(4294967301LL), 5);  // low 32 bits
    EXPECT_EQ(readBack<int>(true), 1);
    EXPECT_EQ(readBack<long long>(9223372036854775807LL), 9223372036854775807LL);
    EXPECT_EQ(readBack<long long>(12), 12);
    EXPECT_EQ(readBack<double>(3), 3.0);
    EXPECT_EQ(readBack<double>(1.7976931348623157e308), 1.7976931348623157e308);
    EXPECT_TRUE(readBack<bool>(true));
    EXPECT_FALSE(readBack<bool>(0));
    // 0.5 reads as true, so the number is compared with zero and not first cut to an integer.
    EXPECT_TRUE(readBack<bool>(0.5));
}

TEST(Codec, TextReadsNumbersAsTheirText) {
    EXPECT_EQ(readBack<std::string>(std::string("abc")), "abc");
    // The zero byte inside must survive, so the length has to come from the element.
    EXPECT_EQ(readBack<std::string>(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(readBack<std::string>(12), "12");
    // Written as a subtraction because 9223372036854775808 does not fit a long long, and the minus
    // sign is applied only after the literal.
    EXPECT_EQ(readBack<std::string>(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(readBack<std::string>(2.5), "2.5");
    EXPECT_EQ(readBack<std::string>(false), "false");
}

TEST(Codec, DocumentsShareTheBuffer) {
    bson::BSONObjBuilder builder;
    {
        bson::BSONObjBuilder meta(builder.subobjStart("meta"));
        meta.append("period", 60000LL);
    }
    {
        bson::BSONArrayBuilder list(builder.subarrayStart("list"));
        list.append(1);
    }
    const bson::BSONObj request = builder.obj();
    bson::BSONObj meta;
    utils::Codec<bson::BSONObj>::instance().bsonValue(request["meta"], meta);
    EXPECT_EQ(meta["period"].Long(), 60000);
    // Equal addresses prove that nothing was copied, so request has to outlive meta.
    EXPECT_EQ(meta.objdata(), request["meta"].value());
    bson::BSONObj list;
    utils::Codec<bson::BSONObj>::instance().bsonValue(request["list"], list);  // an array is a document too
    EXPECT_EQ(list["0"].Int(), 1);
}

TEST(Codec, ErrorReadsItsDocumentForm) {
    const utils::KDError error = readBack<utils::KDError>(utils::KDError(10004, "未授权"));
    EXPECT_EQ(error.errorID(), 10004);
    EXPECT_EQ(error.errorMsg(), "未授权");

    // A part that is missing keeps what value held.
    bson::BSONObjBuilder onlyId;
    onlyId.append("ErrorID", 7);
    bson::BSONObjBuilder holder;
    holder.append("v", onlyId.obj());
    utils::KDError kept(1, "old text");
    // Only ErrorID is present: 1 becomes 7 while the text stays.
    utils::Codec<utils::KDError>::instance().bsonValue(holder.obj()["v"], kept);
    EXPECT_EQ(kept, utils::KDError(7, "old text"));
}

// Element types a codec cannot read raise and leave the value unchanged.
TEST(Codec, WrongTypesRaiseAndKeepTheValue) {
    bson::BSONObjBuilder builder;
    builder.append("text", "12").appendNull("null").append("n", 5);
    {
        bson::BSONObjBuilder bad(builder.subobjStart("badError"));
        // ErrorID is readable here but ErrorMsg is a document. Reading must not store the 9 before
        // it finds that the second part is wrong.
        bad.append("ErrorID", 9).append("ErrorMsg", bson::BSONObj());
    }
    const bson::BSONObj obj = builder.obj();

    int number = 42;
    EXPECT_THROW(utils::Codec<int>::instance().bsonValue(obj["text"], number), bson::assertion);
    EXPECT_THROW(utils::Codec<int>::instance().bsonValue(obj["null"], number), bson::assertion);
    EXPECT_THROW(utils::Codec<int>::instance().bsonValue(obj["absent"], number), bson::assertion);
    EXPECT_EQ(number, 42);

    std::string text = "kept";
    EXPECT_THROW(utils::Codec<std::string>::instance().bsonValue(obj["null"], text), bson::assertion);
    EXPECT_EQ(text, "kept");

    bson::BSONObj document = obj;
    // Caught by hand instead of with EXPECT_THROW, since the code of the assertion is checked as
    // well.
    try {
        utils::Codec<bson::BSONObj>::instance().bsonValue(obj["n"], document);
        FAIL();
    } catch (const bson::assertion& e) {
        EXPECT_EQ(e.code(), 10065u);
    }
    EXPECT_EQ(document.objdata(), obj.objdata());

    utils::KDError error(1, "e");
    EXPECT_THROW(utils::Codec<utils::KDError>::instance().bsonValue(obj["text"], error), bson::assertion);
    EXPECT_THROW(utils::Codec<utils::KDError>::instance().bsonValue(obj["badError"], error), bson::assertion);
    EXPECT_EQ(error, utils::KDError(1, "e"));
}

TEST(Codec, BsonNullIsTheEmptyDocument) {
    // An empty document is its own length, 5, as a little-endian 32-bit number, followed by the
    // closing zero byte.
    EXPECT_EQ(bytesOf(utils::bsonNull()), std::string("\x05\x00\x00\x00\x00", 5));
}

}  // namespace
