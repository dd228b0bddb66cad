/*
 * Exercises the conversion of records to BSON documents and back. The fixture registers the sample
 * types first, because a record nested in a document is created from the type its _typeId names.
 * Tests start from filled(), a default record or JSON text, convert with toBson or
 * bsonValueFromObj, and compare single fields or the whole toString text. Reads and writes that
 * must fail go through expectDocumentError, which checks the error id and part of the message.
 */
#include "SampleRecords.h"

#include "recbag/RecordError.h"
#include "recbag/TypeManager.h"

#include "bson/bson.hpp"

#include "utils/KDError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace kdservice {
namespace {

using ::testing::HasSubstr;

class RecordBson : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, so the same descriptors are registered repeatedly in one
        // process. That works because the registry accepts an identical descriptor again and
        // refuses only a different one under a taken id.
        TypeManager::instance()->registerStruct(CSampleLeaf::structDes());
        TypeManager::instance()->registerStruct(CSampleDerived::structDes());
        TypeManager::instance()->registerStruct(CSampleAll::structDes());
    }

    static boost::shared_ptr<CSampleLeaf> leaf(int value, const std::string& name) {
        auto record = boost::make_shared<CSampleLeaf>();
        record->m_nValue = value;
        record->m_strName = name;
        return record;
    }

    // A record with a value of its own in every field.
    static CSampleAll filled() {
        // m_strPassword stays at its default here: toBson leaves it out, so a value could not
        // survive the round trip.
        CSampleAll record;
        record.m_bFlag = true;
        record.m_nCount = -7;
        record.m_nVolume = INT64_MAX;
        record.m_dPrice = DBL_MAX;
        // The explicit length keeps the text behind the NUL byte: 3 + 1 + 6 = 10 characters. Built
        // from the literal alone, the string would end after "nul".
        record.m_strText = std::string("nul\0inside", 10);
        record.m_eKind = SAMPLE_TWO;
        record.m_leaf = leaf(1, "one");
        record.m_vFlags = {true, false, true};
        record.m_vCounts = {INT_MIN, 0, INT_MAX};
        record.m_vVolumes = {INT64_MIN, 3};
        record.m_vPrices = {0.1, -2.5};
        record.m_vTexts = {"", "b"};
        record.m_vLeaves = {leaf(2, "two"), nullptr};
        auto derived = boost::make_shared<CSampleDerived>();
        derived->m_dExtra = 9.75;
        record.m_vAny = {derived, leaf(3, "three")};
        record.m_mapInfo = {{"k1", "v1"}, {"k2", ""}};
        record.m_strAccountId = "A1";
        bson::BSONObjBuilder extra;
        extra.append("32", bson::BSONObj());
        extra.append("268435456", "carried");
        record.m_extra = extra.obj();
        return record;
    }

    // Passes only when f throws a KDError with the document error id and a message containing the
    // text. A missing error is recorded without ending the test, so the remaining rows of a case
    // table still run.
    template <class F>
    static void expectDocumentError(F&& f, const std::string& text) {
        try {
            f();
            ADD_FAILURE() << "no error, expected one containing: " << text;
        } catch (const utils::KDError& e) {
            EXPECT_EQ(e.errorID(), RECORD_DOCUMENT_ERROR);
            EXPECT_THAT(e.errorMsg(), HasSubstr(text));
        }
    }
};

TEST_F(RecordBson, EveryFieldKindSurvivesARoundTripThroughTheDocument) {
    const CSampleAll original = filled();
    const bson::BSONObj doc = original.toBson();
    CSampleAll read;
    read.bsonValueFromObj(doc);
    EXPECT_EQ(read.toString(), original.toString());
    EXPECT_EQ(read.m_strText.size(), 10u);
    // ASSERT ends the test here on a wrong size, since the index below would otherwise reach
    // outside the list.
    ASSERT_EQ(read.m_vAny.size(), 2u);
    EXPECT_EQ(read.m_vAny[0]->getStructDes().m_nId, CSampleDerived::TYPE_ID);  // the derived type is kept
    EXPECT_EQ(read.m_vLeaves[1], nullptr);
    EXPECT_EQ(read.m_extra, original.m_extra);

    // The same through the JSON text form.
    CSampleAll fromText;
    fromText.bsonValueFromObj(bson::fromjson(doc.jsonString()));
    EXPECT_EQ(fromText.toString(), original.toString());
}

TEST_F(RecordBson, DocumentNamesFieldsByTheirDocumentNameAndLeavesCredentialsOut) {
    CSampleAll record = filled();
    record.m_strPassword = "pw";
    // Emptied to show that a null record is written as an explicit null and not by leaving the
    // field out.
    record.m_leaf.reset();
    const bson::BSONObj doc = record.toBson();
    EXPECT_EQ(doc.firstElement().fieldName(), std::string("_typeId"));
    EXPECT_EQ(doc["_typeId"].Int(), CSampleAll::TYPE_ID);
    // The document name comes from the FX entry of the field list and differs from the member name
    // in its last letter, so both spellings are checked.
    EXPECT_EQ(doc["m_strAccountID"].String(), "A1");
    EXPECT_FALSE(doc.hasField("m_strAccountId"));
    EXPECT_FALSE(doc.hasField("m_strPassword"));
    EXPECT_TRUE(doc["m_leaf"].isNull());
    EXPECT_EQ(doc["m_eKind"].type(), bson::NumberInt);
    EXPECT_EQ(doc["m_nVolume"].type(), bson::NumberLong);
    EXPECT_EQ(doc["m_mapInfo"].Obj()["k1"].String(), "v1");

    // Credentials are still read from a document, such as a login request.
    CSampleAll login;
    login.bsonValueFromObj(bson::fromjson(R"({"m_strPassword": "secret", "m_strAccountID": "A2"})"));
    EXPECT_EQ(login.m_strPassword, "secret");
    EXPECT_EQ(login.m_strAccountId, "A2");
}

TEST_F(RecordBson, MissingFieldsKeepTheirValueAndUnknownFieldsAreSkipped) {
    CSampleAll record;
    record.m_strText = "kept";
    record.bsonValueFromObj(bson::fromjson(R"({"m_nCount": 3, "m_strSomethingNew": [1, 2], "x": {}})"));
    EXPECT_EQ(record.m_nCount, 3);
    EXPECT_EQ(record.m_strText, "kept");
    EXPECT_EQ(record.m_dPrice, DBL_MAX);
    // An empty document resets nothing: m_nCount stays 3 and does not return to its default
    // INT_MAX.
    record.bsonValueFromObj(bson::BSONObj());
    EXPECT_EQ(record.m_nCount, 3);
}

TEST_F(RecordBson, NumbersOfAnotherWidthAreReadWhenTheyFitExactly) {
    // The first two rows cross widths: a 64-bit 5 into an int32, whole doubles into integers,
    // integers into a double. The last row holds the limits that must still be read exactly.
    const struct {
        const char* json;
        int count;
        int64_t volume;
        double price;
    } cases[] = {
        {R"({"m_nCount": {"$numberLong": "5"}, "m_nVolume": 6, "m_dPrice": 7})", 5, 6, 7.0},
        {R"({"m_nCount": 5.0, "m_nVolume": -6.0, "m_dPrice": {"$numberLong": "8"}})", 5, -6, 8.0},
        {R"({"m_nCount": -2147483648, "m_nVolume": {"$numberLong": "9223372036854775807"}, "m_dPrice": 0.5})",
         INT_MIN, INT64_MAX, 0.5},
    };
    for (const auto& c : cases) {
        CSampleAll record;
        record.bsonValueFromObj(bson::fromjson(c.json));
        EXPECT_EQ(record.m_nCount, c.count) << c.json;
        EXPECT_EQ(record.m_nVolume, c.volume) << c.json;
        EXPECT_EQ(record.m_dPrice, c.price) << c.json;
    }
}

TEST_F(RecordBson, AValueThatDoesNotFitIsAClearErrorAndChangesNothing) {
    // The text is only a part of the expected message. 2147483648 is INT_MAX + 1, and 1e19 lies
    // above INT64_MAX (about 9.22e18). A document for m_leaf may omit _typeId because the field's
    // declared type names the record; an element of m_vAny may not, because IData names no
    // concrete type.
    const struct {
        const char* json;
        const char* text;
    } cases[] = {
        {R"({"m_nCount": "5"})", "CSampleAll.m_nCount: expected an int32, found a text"},
        {R"({"m_nCount": 2147483648})", "CSampleAll.m_nCount: expected an int32, found 2147483648 out of range"},
        {R"({"m_nCount": 1.5})", "expected an int32, found 1.5 out of range"},
        {R"({"m_nVolume": 1e19})", "CSampleAll.m_nVolume: expected an int64"},
        {R"({"m_bFlag": 1})", "CSampleAll.m_bFlag: expected a bool, found an int32"},
        {R"({"m_dPrice": null})", "CSampleAll.m_dPrice: expected a number, found null"},
        {R"({"m_vCounts": {"0": 1}})", "CSampleAll.m_vCounts: expected an array, found a document"},
        {R"({"m_vCounts": [1, "two"]})", "CSampleAll.m_vCounts: expected an int32, found a text"},
        {R"({"m_mapInfo": {"k": 1}})", "CSampleAll.m_mapInfo: entry k: expected a text, found an int32"},
        {R"({"m_extra": [1]})", "CSampleAll.m_extra: expected a document, found an array"},
        {R"({"m_leaf": 5})", "CSampleAll.m_leaf: expected a record document, found an int32"},
        {R"({"m_leaf": {"m_nValue": "x"}})", "CSampleAll.m_leaf: CSampleLeaf.m_nValue: expected an int32"},
        {R"({"m_leaf": {"_typeId": 90003}})", "CSampleAll.m_leaf: a CSampleAll record does not fit"},
        {R"({"m_leaf": {"_typeId": 4242}})", "CSampleAll.m_leaf: record type 4242 is not registered"},
        {R"({"m_vAny": [{"m_nValue": 1}]})", "CSampleAll.m_vAny: record document without _typeId"},
        {R"({"_typeId": 90001})", "document of record type 90001 read as CSampleAll (90003)"},
    };
    for (const auto& c : cases) {
        CSampleAll record = filled();
        const std::string before = record.toString();
        // Puts a valid field before the bad one: c.json + 1 drops the opening brace, so
        // {"m_bFlag": 1} becomes {"m_nCount": 1, "m_bFlag": 1}. filled() sets m_nCount to -7, so a
        // reader that stored fields as it went would leave 1 behind and fail the comparison below.
        expectDocumentError([&] { record.bsonValueFromObj(bson::fromjson(std::string(R"({"m_nCount": 1, )") +
                                                                          (c.json + 1))); },
                            c.text);
        EXPECT_EQ(record.toString(), before) << c.json;
    }
}

TEST_F(RecordBson, RecordsNestedBeyondTheLimitAreRefused) {
    // Each list element holds a record that holds a list again: deeper than any real record.
    std::string json = R"({"m_nValue": 1})";
    // Builds from the inside out: each pass makes the text so far the only m_vAny element of a new
    // CSampleAll document, giving 20 levels around the innermost record against a limit of 16.
    for (int i = 0; i < 20; ++i) json = R"({"_typeId": 90003, "m_vAny": [)" + json + "]}";
    // Gives the innermost record its type id by replacing its opening brace, which yields
    // {"_typeId": 90001, "m_nValue": 1}. Depth is then the only thing wrong with the document.
    json.replace(json.rfind(R"({"m_nValue")"), 1, R"({"_typeId": 90001, )");
    CSampleAll record;
    expectDocumentError([&] { record.bsonValueFromObj(bson::fromjson(json)); }, "records nest deeper than 16");
}

TEST_F(RecordBson, MapKeysWithANulByteCannotBeStored) {
    CSampleAll record;
    // BSON ends element names with a NUL byte, so this key would be cut to "a". Text values carry
    // their length, which is why m_strText may hold such a byte.
    record.m_mapInfo[std::string("a\0b", 3)] = "v";
    expectDocumentError([&] { record.toBson(); }, "map key of m_mapInfo holds a NUL byte");
}

}  // namespace
}  // namespace kdservice
