/*
 * Exercises descriptors, typed field access, copying, text output, hashing and locking on the
 * sample record types. Errors are checked by id and by a fragment of their message. Several cases
 * write through one route and read through another, by field id and by C++ member, so that the two
 * views of a record are compared with each other.
 */
#include "SampleRecords.h"

#include "recbag/RecordError.h"

#include "utils/Hash.h"
#include "utils/KDError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace kdservice {
namespace {

using ::testing::HasSubstr;

boost::shared_ptr<CSampleLeaf> leaf(int value, const std::string& name) {
    auto record = boost::make_shared<CSampleLeaf>();
    record->m_nValue = value;
    record->m_strName = name;
    return record;
}

// Expects a KDError of the record layer whose text contains `text`.
template <class F>
void expectRecordError(F&& f, int id, const std::string& text) {
    // Only KDError is caught; an exception of another type leaves the helper and fails the running
    // test. ADD_FAILURE does not throw, so the checks after this call still run.
    try {
        f();
        ADD_FAILURE() << "no error, expected one containing: " << text;
    } catch (const utils::KDError& e) {
        EXPECT_EQ(e.errorID(), id);
        EXPECT_THAT(e.errorMsg(), HasSubstr(text));
    }
}

// The derived type has two inherited fields and one of its own, so the own field sits at position
// 2 although its id is 10.
TEST(StructDes, ListsBaseFieldsFirstAndFindsFieldsByIdAndDocumentName) {
    const StructDes& des = CSampleDerived::structDes();
    EXPECT_EQ(des.m_nId, 90002);
    EXPECT_EQ(des.m_nBaseId, 90001);
    EXPECT_EQ(des.m_strName, "CSampleDerived");
    ASSERT_EQ(des.m_fields.size(), 3u);
    EXPECT_EQ(des.m_fields[0].m_strName, "m_nValue");
    EXPECT_EQ(des.m_fields[2].m_strName, "m_dExtra");
    EXPECT_EQ(des.m_fields[2].m_nType, FT_DOUBLE);
    // Comparing addresses shows that the lookup returns the entry inside m_fields and not a copy.
    EXPECT_EQ(des.findField(10), &des.m_fields[2]);
    EXPECT_EQ(des.findField(3), nullptr);

    const StructDes& all = CSampleAll::structDes();
    ASSERT_NE(all.findField(17), nullptr);
    EXPECT_EQ(all.findField(17)->m_strName, "m_strAccountId");
    // Here the stored name ends in ID and the member name in Id. Lookup by document name is exact
    // and case-sensitive, so the member's spelling finds nothing.
    EXPECT_EQ(all.findFieldByDocName("m_strAccountID"), all.findField(17));
    EXPECT_EQ(all.findFieldByDocName("m_strAccountId"), nullptr);
    EXPECT_EQ(all.findField(6)->m_nType, FT_INT);  // an enumeration is an int field
    EXPECT_EQ(all.findField(16)->m_nFlags, FF_SECRET);

    CSampleDerived derived;
    EXPECT_EQ(derived.getBaseId(), 90001);
    EXPECT_EQ(&derived.getStructDes(), &des);
}

TEST(StructDes, RefusesTwoFieldsUnderOneId) {
    try {
        // The exception comes from the StructDes constructor while the descriptor is being built,
        // so no record object is needed to trigger it.
        CSampleClash::structDes();
        FAIL() << "descriptor with a duplicate field id was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("m_nA and m_nB share the id 1"));
    }
}

// Unset numbers start at the largest value of their type, not at zero, so code that tests for an
// unset number must not compare with 0.
TEST(IData, NewRecordsHoldTheirDeclaredDefaults) {
    CSampleAll record;
    EXPECT_FALSE(record.getBool(1));
    EXPECT_EQ(record.getInt(2), INT_MAX);
    EXPECT_EQ(record.getLong(3), INT64_MAX);
    EXPECT_EQ(record.getDouble(4), DBL_MAX);
    EXPECT_EQ(record.getString(5), "");
    EXPECT_EQ(record.getInt(6), SAMPLE_ONE);
    EXPECT_EQ(record.getIData(7), nullptr);
    EXPECT_TRUE(record.getVIData(14).empty());
}

TEST(IData, TypedWritesByIdReachTheMembersAndReadsReturnThem) {
    CSampleAll record;
    auto child = leaf(7, "a");
    record.setData(1, true);
    record.setData(2, 42);
    // 2 to the power 40 does not fit in 32 bits, so a write or read that passed through int would
    // change the value and fail below.
    record.setData(3, int64_t{1} << 40);
    record.setData(4, 10.25);
    // A literal must reach the const char* overload; if it went to bool, the write to this text
    // field would throw.
    record.setData(5, "text");
    record.setData(6, static_cast<int>(SAMPLE_TWO));
    record.setData(7, boost::shared_ptr<IData>(child));
    record.setData(8, std::vector<bool>{true, false});
    record.setData(9, std::vector<int>{1, 2});
    record.setData(10, std::vector<int64_t>{int64_t{1} << 33});
    record.setData(11, std::vector<double>{0.5});
    record.setData(12, std::vector<std::string>{"x", "y"});
    record.setData(13, std::vector<boost::shared_ptr<IData>>{child});
    // Field 14 accepts different record types in one list, and the read below checks that the
    // second element keeps its own type.
    record.setData(14, std::vector<boost::shared_ptr<IData>>{child, boost::make_shared<CSampleDerived>()});
    record.setData(15, TStringMap{{"k", "v"}});

    EXPECT_TRUE(record.m_bFlag);
    EXPECT_EQ(record.m_nCount, 42);
    EXPECT_EQ(record.m_nVolume, int64_t{1} << 40);
    EXPECT_EQ(record.m_dPrice, 10.25);
    EXPECT_EQ(record.m_strText, "text");
    EXPECT_EQ(record.m_eKind, SAMPLE_TWO);
    EXPECT_EQ(record.m_leaf, child);
    EXPECT_EQ(record.m_vLeaves.at(0), child);
    EXPECT_EQ(record.m_mapInfo.at("k"), "v");

    EXPECT_TRUE(record.getBool(1));
    EXPECT_EQ(record.getInt(2), 42);
    EXPECT_EQ(record.getLong(2), 42);  // an int field also reads as int64
    EXPECT_EQ(record.getLong(3), int64_t{1} << 40);
    EXPECT_EQ(record.getDouble(4), 10.25);
    EXPECT_EQ(record.getString(5), "text");
    EXPECT_EQ(record.getInt(6), 2);
    EXPECT_EQ(record.getIData(7), child);
    EXPECT_EQ(record.getVBool(8), (std::vector<bool>{true, false}));
    EXPECT_EQ(record.getVInt(9), (std::vector<int>{1, 2}));
    EXPECT_EQ(record.getVLong(10), (std::vector<int64_t>{int64_t{1} << 33}));
    EXPECT_EQ(record.getVDouble(11), (std::vector<double>{0.5}));
    EXPECT_EQ(record.getVString(12), (std::vector<std::string>{"x", "y"}));
    ASSERT_EQ(record.getVIData(14).size(), 2u);
    EXPECT_EQ(record.getVIData(14)[1]->getStructDes().m_strName, "CSampleDerived");
    EXPECT_EQ(record.getStringMap(15).size(), 1u);

    // The literal selects the int overload of setData, which finds an int64 field and calls
    // setLong.
    record.setData(3, 5);  // an int value into an int64 field
    EXPECT_EQ(record.m_nVolume, 5);
}

TEST(IData, ReadsAndWritesOfUnknownIdsOrOtherKindsAreRefusedWithAClearError) {
    CSampleAll record;
    expectRecordError([&] { record.getInt(99); }, RECORD_FIELD_ERROR, "CSampleAll has no field 99");
    expectRecordError([&] { record.getInt(5); }, RECORD_FIELD_ERROR,
                      "field 5 (m_strText) of CSampleAll holds a text, not a int");
    // The declared kinds decide, not the value: 1 would fit an int, yet an int64 argument is
    // refused. Likewise the int 1 on the next line is not converted for a double field.
    expectRecordError([&] { record.setData(2, int64_t{1}); }, RECORD_FIELD_ERROR, "holds a int, not a int64");
    expectRecordError([&] { record.setData(4, 1); }, RECORD_FIELD_ERROR, "holds a double");
    expectRecordError([&] { record.setData(5, static_cast<const char*>(nullptr)); }, RECORD_FIELD_ERROR,
                      "null text");
    // The static type is IData in this call, so the refusal has to come from the record's actual
    // type at run time.
    expectRecordError([&] { record.setData(7, boost::shared_ptr<IData>(boost::make_shared<CSampleAll>())); },
                      RECORD_FIELD_ERROR, "a CSampleAll record does not fit a field of type");

    // A list with one record of the wrong type leaves the field as it was.
    record.m_vLeaves = {leaf(1, "kept")};
    // The fitting record comes first on purpose: a setter that stored elements while checking them
    // would already have replaced "kept" when the second one failed.
    std::vector<boost::shared_ptr<IData>> mixed{leaf(2, "new"), boost::make_shared<CSampleAll>()};
    expectRecordError([&] { record.setData(13, mixed); }, RECORD_FIELD_ERROR, "does not fit");
    ASSERT_EQ(record.m_vLeaves.size(), 1u);
    EXPECT_EQ(record.m_vLeaves[0]->m_strName, "kept");

    // A record derived from the field's type fits it.
    record.setData(7, boost::shared_ptr<IData>(boost::make_shared<CSampleDerived>()));
    EXPECT_EQ(record.m_leaf->getStructDes().m_nId, CSampleDerived::TYPE_ID);
}

TEST(IData, CopyIsIndependentOfTheOriginalDownToNestedRecords) {
    auto original = boost::make_shared<CSampleAll>();
    original->m_nCount = 3;
    original->m_strPassword = "secret";
    original->m_leaf = leaf(1, "child");
    original->m_vLeaves = {leaf(2, "first")};
    original->m_vAny = {boost::make_shared<CSampleDerived>()};
    original->m_mapInfo = {{"k", "v"}};

    // copy() returns an IData pointer; the cast gives access to the members and also proves that
    // the copy has the original's type.
    auto copied = boost::dynamic_pointer_cast<CSampleAll>(original->copy());
    ASSERT_TRUE(copied);
    // Equal text covers the visible fields in one comparison. The password prints as *** in both,
    // so it needs its own check on the next line.
    EXPECT_EQ(copied->toString(), original->toString());
    EXPECT_EQ(copied->m_strPassword, "secret");  // copies keep credentials
    EXPECT_EQ(copied->m_vAny.at(0)->getStructDes().m_strName, "CSampleDerived");

    // One change each to a plain field, a nested record, a record in a list and a map; any storage
    // still shared with the original would show up in the checks that follow.
    copied->m_nCount = 4;
    copied->m_leaf->m_strName = "changed";
    copied->m_vLeaves[0]->m_nValue = 20;
    copied->m_mapInfo["k"] = "w";
    EXPECT_EQ(original->m_nCount, 3);
    EXPECT_EQ(original->m_leaf->m_strName, "child");
    EXPECT_EQ(original->m_vLeaves[0]->m_nValue, 2);
    EXPECT_EQ(original->m_mapInfo["k"], "v");
    EXPECT_NE(copied->m_vAny[0], original->m_vAny[0]);
}

// The C++ copy constructor copies the pointers, so both records refer to the same leaf, whereas
// copy() clones it. The second half calls copy() through a base pointer and still gets the derived
// type.
TEST(IData, CppCopySharesNestedRecordsAndCopyOfTheBaseKeepsTheDerivedType) {
    CSampleAll original;
    original.m_leaf = leaf(1, "shared");
    CSampleAll same = original;
    EXPECT_EQ(same.m_leaf, original.m_leaf);

    boost::shared_ptr<CSampleLeaf> derived = boost::make_shared<CSampleDerived>();
    EXPECT_EQ(derived->copy()->getStructDes().m_nId, CSampleDerived::TYPE_ID);
}

TEST(IData, TextShowsEveryFieldHidesCredentialsAndEscapesControlCharacters) {
    CSampleAll record;
    record.m_nCount = 5;
    record.m_dPrice = 10.5;
    // The \x01 has to end the literal, because a hex escape takes in as many hex digits as follow
    // it.
    record.m_strText = "a\"b\nc\x01";
    record.m_strPassword = "pw123";
    record.m_leaf = leaf(1, "x");
    record.m_vLeaves = {leaf(2, "y"), leaf(3, "z")};
    record.m_vCounts = {1, 2};

    const std::string text = record.toString();
    EXPECT_THAT(text, HasSubstr("CSampleAll{m_bFlag: false, m_nCount: 5, "));
    EXPECT_THAT(text, HasSubstr("m_dPrice: 10.5, "));
    // The raw string spells out the escaped form: a backslash before the quote, then \n and \x01
    // as visible characters.
    EXPECT_THAT(text, HasSubstr(R"(m_strText: "a\"b\nc\x01")"));
    EXPECT_THAT(text, HasSubstr("m_leaf: CSampleLeaf{m_nValue: 1, m_strName: \"x\"}"));
    EXPECT_THAT(text, HasSubstr("m_vCounts: [1, 2]"));
    EXPECT_THAT(text, HasSubstr("m_strPassword: ***"));
    EXPECT_EQ(text.find("pw123"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // In brief text a nested record shrinks to its type and key, and a list of records to its
    // count.
    const std::string brief = record.toLog();
    EXPECT_THAT(brief, HasSubstr("m_leaf: CSampleLeaf(\"leafx\")"));
    EXPECT_THAT(brief, HasSubstr("m_vLeaves: [2 records]"));
    EXPECT_EQ(brief.find("pw123"), std::string::npos);
}

TEST(IData, HashKeyIsTheHashOfTheKeyAndASeedChangesIt) {
    CSampleLeaf record;
    record.m_strName = "7";
    EXPECT_EQ(record.getKey(), "leaf7");
    // Seed 0 must leave the key's hash untouched; seed 1 must change it, and in the same way on
    // each call.
    EXPECT_EQ(record.getHashKey(0), utils::hash("leaf7"));
    EXPECT_NE(record.getHashKey(1), record.getHashKey(0));
    EXPECT_EQ(record.getHashKey(1), record.getHashKey(1));
    EXPECT_EQ(CSampleAll().getKey(), "");
}

TEST(IDataLock, IsRecursiveAndBlocksASecondThreadUntilReleased) {
    auto record = boost::make_shared<CSampleLeaf>();
    std::atomic<bool> acquired{false};
    // Declared outside the block on purpose. The future of std::async waits for its task when
    // destroyed; inside the block it would be destroyed before the two locks, while the task still
    // waits for them, and the test would hang.
    std::future<void> other;
    {
        IData::Lock outer(record);
        IData::Lock inner(*record);  // the same thread may lock again
        // launch::async forces a second thread. A deferred task would run in this thread at get(),
        // where nothing holds the lock any more.
        other = std::async(std::launch::async, [&] {
            IData::Lock lock(*record);
            acquired = true;
        });
        // The other thread cannot get in while the lock is held, however long it tries.
        EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        EXPECT_FALSE(acquired);
    }
    // Both locks are released by now, so the task can finish; get() waits for it, which makes the
    // final check of the flag reliable.
    other.get();
    EXPECT_TRUE(acquired);
}

TEST(IDataLock, OfAnEmptyPointerIsAnError) {
    // The constructor throws before any mutex is touched, so there is nothing to unlock.
    expectRecordError([] { IData::Lock lock{boost::shared_ptr<IData>()}; }, RECORD_FIELD_ERROR,
                      "cannot lock an empty record");
}

}  // namespace
}  // namespace kdservice
