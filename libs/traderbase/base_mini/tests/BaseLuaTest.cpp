/*
 * Exercises the Lua state built by initBaseLua by running script chunks in it and comparing what
 * they leave behind with C++ values. Two record types defined here supply the data: a leaf with
 * one text, and a sample whose fields cover thirteen value types. Records enter a script as
 * globals through setGlobal, and results return through global or through the pointer the test
 * kept, because both sides hold the same object. runChunk returns an empty text on success and the
 * error text otherwise, so a comparison with "" is a success check. The fixture opens and closes a
 * fresh state around each test.
 */
#include "tbfunc/BaseLua.h"

#include "LuaChunk.h"

#include "recbag/Record.h"
#include "utils/KDError.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <luabind/luabind.hpp>

#include <string>
#include <vector>

namespace kdservice {

// An F entry gives the field id, C++ type, member and default. Scripts address a field by that id,
// as in getString(1) for m_strName.
#define KD_FIELDS_CLuaLeaf(F, FX) F(1, std::string, m_strName, KD_DEFAULT)

class CLuaLeaf : public IData {
    KD_RECORD(CLuaLeaf, IData, 90101, 90101, KD_FIELDS_CLuaLeaf)
};

// The ids are used as plain numbers in the scripts below, and ScriptReadsDescriptorsReadOnly
// spells out the complete list with type codes. Renumbering, retyping or adding a field therefore
// means updating those chunks and that expected text as well. Field 13, the map, is the one that
// getData and setData refuse.
#define KD_FIELDS_CLuaSample(F, FX)                                    \
    F(1, bool, m_bFlag, false)                                         \
    F(2, int, m_nCount, 0)                                             \
    F(3, int64_t, m_nVolume, 0)                                        \
    F(4, double, m_dPrice, 0.0)                                        \
    F(5, std::string, m_strText, KD_DEFAULT)                           \
    F(6, boost::shared_ptr<CLuaLeaf>, m_leaf, KD_DEFAULT)              \
    F(7, std::vector<bool>, m_vFlags, KD_DEFAULT)                      \
    F(8, std::vector<int>, m_vCounts, KD_DEFAULT)                      \
    F(9, std::vector<int64_t>, m_vVolumes, KD_DEFAULT)                 \
    F(10, std::vector<double>, m_vPrices, KD_DEFAULT)                  \
    F(11, std::vector<std::string>, m_vTexts, KD_DEFAULT)              \
    F(12, std::vector<boost::shared_ptr<IData>>, m_vRecords, KD_DEFAULT) \
    F(13, TStringMap, m_mapInfo, KD_DEFAULT)

class CLuaSample : public IData {
    // The two numbers are the record's own id and its base id: a script reads them back as m_nId
    // 90102 and m_nBaseId 90100.
    KD_RECORD(CLuaSample, IData, 90102, 90100, KD_FIELDS_CLuaSample)
    std::string getKey() const override { return "key-" + m_strText; }
};

// Declaration and definition expand the same field list, so the two stay in step when a field
// changes.
KD_DEFINE_RECORD(CLuaLeaf, KD_FIELDS_CLuaLeaf)
KD_DEFINE_RECORD(CLuaSample, KD_FIELDS_CLuaSample)

namespace {

boost::shared_ptr<CLuaLeaf> leaf(const std::string& name) {
    auto l = boost::make_shared<CLuaLeaf>();
    l->m_strName = name;
    return l;
}

// Builds a sample whose values reveal conversion mistakes: 5000000000 and 4000000000 do not fit in
// 32 bits, -7 needs its sign, and the fractions are exact in binary, so they can be compared with
// ==. m_mapInfo keeps its default, which suits GetDataGivesWhatSetDataTakes: that test copies ids
// 1 to 12 only and then compares whole records as text.
boost::shared_ptr<CLuaSample> filledSample() {
    auto s = boost::make_shared<CLuaSample>();
    s->m_bFlag = true;
    s->m_nCount = -7;
    s->m_nVolume = 5000000000LL;
    s->m_dPrice = 10.25;
    s->m_strText = "text";
    s->m_leaf = leaf("child");
    s->m_vFlags = {true, false};
    s->m_vCounts = {1, 2, 3};
    s->m_vVolumes = {4000000000LL};
    s->m_vPrices = {0.5, 1.5};
    s->m_vTexts = {"a", "b"};
    s->m_vRecords = {leaf("x"), leaf("y")};
    return s;
}

class BaseLuaTest : public ::testing::Test {
protected:
    BaseLuaTest() : m_state(initBaseLua()) {}
    ~BaseLuaTest() override {
        // The destructor also runs when SetUp has failed on a null state, and lua_close must not
        // be given null.
        if (m_state) lua_close(m_state);
    }

    // A fatal failure here makes gtest skip the test body, so the tests use m_state without
    // checking it again. The check cannot sit in the constructor, where ASSERT macros do not
    // compile.
    void SetUp() override { ASSERT_NE(m_state, nullptr); }

    // The parameter type turns each record into a pointer to IData before Lua sees it, so scripts
    // work through the base interface whatever the concrete type is.
    void setGlobal(const char* name, const boost::shared_ptr<IData>& record) {
        luabind::globals(m_state)[name] = record;
    }
    template <class T>
    T global(const char* name) {
        // object_cast throws when the Lua value does not convert to T, so an int global that the
        // chunk never set fails the test instead of reading as 0.
        return luabind::object_cast<T>(luabind::globals(m_state)[name]);
    }

    lua_State* m_state;
};

TEST_F(BaseLuaTest, NewStateHoldsTheConstants) {
    const std::pair<const char*, int> constants[] = {
        {"MARKET_TRADE_STATUS_FLAG_NONE", 0}, {"MARKET_TRADE_STATUS_FLAG_ORDER", 1},
        {"MARKET_TRADE_STATUS_FLAG_CANCEL", 2}, {"MARKET_TRADE_STATUS_FLAG_TRADE", 3},
        {"LLV_DEBUG", 1}, {"LLV_INFO", 2}, {"LLV_WARN", 3}, {"LLV_ERROR", 4}, {"LLV_FATAL", 5}};
    for (const auto& constant : constants) EXPECT_EQ(global<int>(constant.first), constant.second) << constant.first;
    // The helpers of the support library are there too.
    EXPECT_EQ(runChunk(m_state, "assert(isEqual(1, 1)) assert(type(writeLog) == 'function') assert(math.floor(1.5) == 1)"), "");
}

TEST_F(BaseLuaTest, StatesAreIndependent) {
    lua_State* other = initBaseLua();
    ASSERT_NE(other, nullptr);
    // Both states are already open when this chunk overwrites a constant and adds a global, so the
    // next check would catch globals shared between them.
    ASSERT_EQ(runChunk(m_state, "LLV_ERROR = 99 mine = IDataVec()"), "");
    EXPECT_EQ(runChunk(other, "assert(LLV_ERROR == 4) assert(mine == nil)"), "");
    // The fixture closes only m_state, so this second state is closed by hand.
    lua_close(other);
}

// Covers the three ways to construct a KDError from a script. With no arguments it counts as a
// success, with an id alone its message is empty, and with id 7 it is a failure.
TEST_F(BaseLuaTest, ScriptMakesAndReadsErrors) {
    ASSERT_EQ(runChunk(m_state,
                       "e = KDError(7, 'boom') id = e:errorID() msg = e:errorMsg() ok = e:isSuccess() "
                       "plain = KDError() plainOk = plain:isSuccess() "
                       "byId = KDError(3) byIdMsg = byId:errorMsg() "
                       "plain:setErrorId(12) plain:setErrorMsg('later') "
                       "list = KDErrorVec() list:push_back(e) list:push_back(plain) n = list:size() "
                       "second = list:at(1):errorID()"),
              "");
    EXPECT_EQ(global<int>("id"), 7);
    EXPECT_EQ(global<std::string>("msg"), "boom");
    EXPECT_FALSE(global<bool>("ok"));
    EXPECT_TRUE(global<bool>("plainOk"));
    EXPECT_EQ(global<std::string>("byIdMsg"), "");
    EXPECT_EQ(global<int>("n"), 2);
    // The list index starts at 0, so at(1) is the second entry, plain, which had its id set to 12
    // before it was pushed.
    EXPECT_EQ(global<int>("second"), 12);
    const auto plain = global<boost::shared_ptr<utils::KDError>>("plain");
    EXPECT_EQ(*plain, utils::KDError(12, "later"));
    // With two entries the last valid index is 1, so at(2) must raise an error.
    EXPECT_NE(runChunk(m_state, "list:at(2)"), "");
}

TEST_F(BaseLuaTest, RecordListAccessAndRangeErrors) {
    const auto record = filledSample();
    setGlobal("rec", record);
    ASSERT_EQ(runChunk(m_state, "v = IDataVec() n0 = v:size() v:push_back(rec) n1 = v:size() got = v:at(0)"), "");
    EXPECT_EQ(global<int>("n0"), 0);
    EXPECT_EQ(global<int>("n1"), 1);
    // Comparing addresses shows that the list stores the pointer it was given and hands back the
    // same record, not a copy.
    EXPECT_EQ(global<boost::shared_ptr<IData>>("got").get(), record.get());

    // The list holds one entry, so index 0 is the only valid one. The cases try one past the end,
    // a negative index and one far outside.
    for (const char* bad : {"v:at(1)", "v:at(-1)", "v:at(100000)"}) {
        const std::string error = runChunk(m_state, bad);
        EXPECT_NE(error.find("range"), std::string::npos) << bad << ": " << error;
    }
    // The state stays usable after the error.
    EXPECT_EQ(runChunk(m_state, "assert(v:size() == 1)"), "");
}

TEST_F(BaseLuaTest, ScriptReadsDescriptorsReadOnly) {
    setGlobal("rec", filledSample());
    ASSERT_EQ(runChunk(m_state,
                       "d = rec:getStructDes() id = d.m_nId base = d.m_nBaseId names = {} "
                       "for i, f in ipairs(d.m_fields) do names[i] = f.m_nId .. ':' .. f.m_nType .. ':' .. f.m_strName end "
                       "listed = table.concat(names, ',')"),
              "");
    EXPECT_EQ(global<int>("id"), 90102);
    EXPECT_EQ(global<int>("base"), 90100);
    // Entries read id:type:name. The type code is separate from the id: a list type has the code
    // of its element type plus 10, so bool is 1 and its list 11, which makes field 7
    // "7:11:m_vFlags". ipairs walks m_fields from 1, unlike the 0-based at of the record list.
    EXPECT_EQ(global<std::string>("listed"),
              "1:1:m_bFlag,2:2:m_nCount,3:3:m_nVolume,4:4:m_dPrice,5:5:m_strText,6:6:m_leaf,7:11:m_vFlags,"
              "8:12:m_vCounts,9:13:m_vVolumes,10:14:m_vPrices,11:15:m_vTexts,12:16:m_vRecords,13:21:m_mapInfo");
    for (const char* write : {"d.m_nId = 1", "d.m_fields[1].m_strName = 'x'"})
        EXPECT_NE(runChunk(m_state, write), "") << write;
    // Reads the descriptor from the C++ side, to see that the refused write did not alter it.
    EXPECT_EQ(CLuaSample::structDes().m_nId, 90102);
}

TEST_F(BaseLuaTest, TypedGettersAndRecordForms) {
    const auto record = filledSample();
    setGlobal("rec", record);
    setGlobal("empty", boost::make_shared<CLuaSample>());
    // The plain list getters return Lua tables, indexed from 1, while getVIData returns a record
    // list indexed from 0, so r:at(1) is the second leaf, "y". On the empty sample an unset record
    // field reads as nil, but an empty list reads as a table of length 0.
    ASSERT_EQ(runChunk(m_state,
                       "assert(rec:getBool(1) == true) assert(rec:getInt(2) == -7) "
                       "assert(rec:getLong(3) == 5000000000) assert(rec:getDouble(4) == 10.25) "
                       "assert(rec:getString(5) == 'text') assert(rec:getIData(6):getString(1) == 'child') "
                       "assert(empty:getIData(6) == nil) "
                       "local f = rec:getVBool(7) assert(#f == 2 and f[1] == true and f[2] == false) "
                       "assert(table.concat(rec:getVInt(8), ',') == '1,2,3') "
                       "assert(rec:getVLong(9)[1] == 4000000000) "
                       "assert(table.concat(rec:getVDouble(10), ',') == '0.5,1.5') "
                       "assert(table.concat(rec:getVString(11), ',') == 'a,b') "
                       "local r = rec:getVIData(12) assert(r:size() == 2 and r:at(1):getString(1) == 'y') "
                       "assert(#empty:getVInt(8) == 0) "
                       "key = rec:getKey() text = rec:toString() json = rec:toBson():jsonString()"),
              "");
    EXPECT_EQ(global<std::string>("key"), "key-text");
    // The expected texts come from the same calls made in C++, so this test does not pin the
    // format itself.
    EXPECT_EQ(global<std::string>("text"), record->toString());
    EXPECT_EQ(global<std::string>("json"), record->toBson().jsonString());
}

TEST_F(BaseLuaTest, SetDataTakesEachValueTypeFromLua) {
    const auto record = boost::make_shared<CLuaSample>();
    setGlobal("rec", record);
    setGlobal("kid", leaf("kid"));
    // The numbers sit at the edges of their types: -2147483648 is the lowest 32-bit int, and 2^53
    // is 9007199254740992, the point up to which a double holds every whole number exactly.
    ASSERT_EQ(runChunk(m_state,
                       "rec:setData(1, true) rec:setData(2, -2147483648) rec:setData(3, 2^53) rec:setData(4, 0.25) "
                       "rec:setData(5, 'hello') rec:setData(6, kid) rec:setData(7, {false, true}) "
                       "rec:setData(8, {5, 6}) rec:setData(9, {-(2^40)}) rec:setData(10, {1.5}) "
                       "rec:setData(11, {'p', 'q'}) "
                       "local v = IDataVec() v:push_back(kid) rec:setData(12, v)"),
              "");
    EXPECT_TRUE(record->m_bFlag);
    EXPECT_EQ(record->m_nCount, INT32_MIN);
    EXPECT_EQ(record->m_nVolume, 9007199254740992LL);
    EXPECT_EQ(record->m_dPrice, 0.25);
    EXPECT_EQ(record->m_strText, "hello");
    ASSERT_TRUE(record->m_leaf);
    EXPECT_EQ(record->m_leaf->m_strName, "kid");
    EXPECT_EQ(record->m_vFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(record->m_vCounts, (std::vector<int>{5, 6}));
    EXPECT_EQ(record->m_vVolumes, (std::vector<int64_t>{-(1LL << 40)}));
    EXPECT_EQ(record->m_vPrices, (std::vector<double>{1.5}));
    EXPECT_EQ(record->m_vTexts, (std::vector<std::string>{"p", "q"}));
    ASSERT_EQ(record->m_vRecords.size(), 1u);

    // A table of records, and nil for an empty record.
    ASSERT_EQ(runChunk(m_state, "rec:setData(12, {kid, kid, kid}) rec:setData(6, nil)"), "");
    // Three entries, not four: the table replaced the earlier one-entry list, and the same record
    // may appear repeatedly.
    EXPECT_EQ(record->m_vRecords.size(), 3u);
    EXPECT_FALSE(record->m_leaf);
}

TEST_F(BaseLuaTest, GetDataGivesWhatSetDataTakes) {
    const auto source = filledSample();
    const auto copy = boost::make_shared<CLuaSample>();
    setGlobal("source", source);
    setGlobal("copy", copy);
    // The loop stops at 12 because field 13 can be neither read nor set from Lua. Whatever form
    // getData returns for a field, setData must accept it unchanged.
    ASSERT_EQ(runChunk(m_state, "for id = 1, 12 do copy:setData(id, source:getData(id)) end"), "");
    EXPECT_EQ(copy->toString(), source->toString());
}

TEST_F(BaseLuaTest, BadValuesRaiseErrorsAndChangeNothing) {
    const auto record = filledSample();
    const std::string before = record->toString();
    setGlobal("rec", record);
    setGlobal("other", leaf("l"));
    struct Case {
        const char* chunk;
        const char* message;
    };
    // The limits are one step too far: 2^31 is 2147483648, one above the largest int, and 2^63 is
    // one above the largest int64_t. In {1, 'x'} the first element is valid, so a list written
    // element by element would already have changed when the error came.
    const Case cases[] = {
        {"rec:setData(99, 1)", "has no field 99"},
        {"rec:getData(99)", "has no field 99"},
        {"rec:getInt(99)", "KDError 300100"},
        {"rec:getInt(5)", "KDError 300100"},
        {"rec:setData(2, 1.5)", "whole number"},
        {"rec:setData(2, 2^31)", "whole number"},
        {"rec:setData(3, 2^63)", "whole number"},
        {"rec:setData(2, '3')", "takes a number, not a string"},
        {"rec:setData(1, 1)", "takes a boolean"},
        {"rec:setData(5, 5)", "takes a text"},
        {"rec:setData(6, 'x')", "takes a record"},
        {"rec:setData(8, {1, 'x'})", "takes a number"},
        {"rec:setData(8, 3)", "takes a table"},
        {"rec:setData(13, {})", "cannot be set from Lua"},
        {"rec:getData(13)", "cannot be read from Lua"},
        {"rec:setData(6, rec)", "KDError"},  // a record of another type than the field's
        {"rec:getInt('x')", "No matching overload"},
    };
    for (const auto& c : cases) {
        const std::string error = runChunk(m_state, c.chunk);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.chunk << ": " << error;
    }
    // The cases share one record and are compared once at the end, so a mismatch here does not
    // tell which chunk caused it.
    EXPECT_EQ(record->toString(), before);
}

}  // namespace
}  // namespace kdservice
