/*
 * Checks the two codecs that write records into BSON builders and read them from elements. The
 * codec for IData fills a record the caller has already made, so the caller fixes the type. The
 * codec for shared pointers creates the record from the element's _typeId, which is why the
 * fixture registers the types first.
 */
#include "SampleRecords.h"

#include "recbag/RecordCodec.h"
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
using RecordCodec = utils::Codec<IData>;
using RecordPtrCodec = utils::Codec<boost::shared_ptr<IData>>;

class RecordCodecs : public ::testing::Test {
protected:
    void SetUp() override {
        TypeManager::instance()->registerStruct(CSampleLeaf::structDes());
        TypeManager::instance()->registerStruct(CSampleDerived::structDes());
    }
};

TEST_F(RecordCodecs, WriteRecordsAsEmbeddedDocumentsAndEmptyPointersAsNull) {
    auto derived = boost::make_shared<CSampleDerived>();
    derived->m_strName = "d";
    derived->m_dExtra = 1.25;

    bson::BSONObjBuilder builder;
    RecordCodec::instance().appendToBuilderV2(builder, "plain", *derived);
    RecordPtrCodec::instance().appendToBuilderV2(builder, "response", derived);
    RecordPtrCodec::instance().appendToBuilderV2(builder, "none", boost::shared_ptr<IData>());
    {
        // The array builder writes into the parent's buffer, so it has to be finished before the
        // parent's obj() is called; the block also ends its life by then.
        bson::BSONArrayBuilder content(builder.subarrayStart("content"));
        RecordPtrCodec::instance().appendToArrayBuilderV2(content, derived);
        RecordCodec::instance().appendToArrayBuilder(content, CSampleLeaf());
        content.done();
    }
    const bson::BSONObj doc = builder.obj();
    EXPECT_EQ(doc["plain"].Obj(), derived->toBson());
    EXPECT_EQ(doc["response"].Obj(), derived->toBson());
    EXPECT_TRUE(doc["none"].isNull());
    ASSERT_EQ(doc["content"].Array().size(), 2u);

    // Read back: the pointer codec makes the record of the document's own type.
    boost::shared_ptr<IData> read;
    RecordPtrCodec::instance().bsonValue(doc["response"], read);
    auto typed = boost::dynamic_pointer_cast<CSampleDerived>(read);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->m_dExtra, 1.25);
    // The target still holds the derived record from the step before, so this shows that a null
    // element clears the pointer and does not just leave it alone.
    RecordPtrCodec::instance().bsonValue(doc["none"], read);
    EXPECT_FALSE(read);

    CSampleLeaf leaf;
    RecordCodec::instance().bsonValue(doc["content"].Array()[1], leaf);
    EXPECT_EQ(leaf.m_strName, "");
}

TEST_F(RecordCodecs, ElementsThatAreNoRecordDocumentsAreRefused) {
    const bson::BSONObj doc = bson::fromjson(R"({"n": 5, "bare": {"m_nValue": 1}, "alien": {"_typeId": 4243}})");
    // Looking up "missing" does not fail by itself: it yields an end-of-object element, which the
    // codec then reports as "found nothing".
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"n", "expected a record document, found an int32"},
        {"missing", "expected a record document, found nothing"},
        {"bare", "record document without _typeId"},
        {"alien", "record type 4243 is not registered"},
    };
    for (const auto& c : cases) {
        boost::shared_ptr<IData> kept = boost::make_shared<CSampleLeaf>();
        const boost::shared_ptr<IData> before = kept;
        try {
            RecordPtrCodec::instance().bsonValue(doc[c.key], kept);
            ADD_FAILURE() << c.key;
        } catch (const utils::KDError& e) {
            EXPECT_EQ(e.errorID(), RECORD_DOCUMENT_ERROR);
            EXPECT_THAT(e.errorMsg(), HasSubstr(c.text)) << c.key;
        }
        // Compares the pointers, not the contents: after a refused read the target must still
        // refer to the very same record.
        EXPECT_EQ(kept, before);
    }
    CSampleLeaf leaf;
    EXPECT_THROW(RecordCodec::instance().bsonValue(doc["n"], leaf), utils::KDError);
    RecordCodec::instance().bsonValue(doc["bare"], leaf);  // the caller names the type: no type id needed
    EXPECT_EQ(leaf.m_nValue, 1);
}

}  // namespace
}  // namespace kdservice
