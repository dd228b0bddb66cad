/*
 * Runs small Lua chunks against the registered functions and checks what comes back. Values travel
 * through Lua globals in both directions: C++ sets inputs, the chunk assigns its results, and
 * global reads them with their C++ type. Log output is taken from a capture on g_KDStdLogger. The
 * last test uses a bare state to check the allocator without luabind.
 */
#include "scriptglue/BaseGlue.h"
#include "scriptglue/BsonGlue.h"
#include "scriptglue/LuaState.h"
#include "scriptglue/MathGlue.h"

#include "LuaChunk.h"

#include "bson/Json.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <cfloat>
#include <cstdint>

namespace {

class ScriptGlueTest : public ::testing::Test {
protected:
    ScriptGlueTest() : m_state(scriptglue::newLuabindState()) {
        luaL_openlibs(m_state);
        // luabind must be opened on the state before any of the registrations below, which all go
        // through luabind::module.
        luabind::open(m_state);
        scriptglue::init_Bson(m_state);
        scriptglue::init_Math(m_state);
        scriptglue::initBase(m_state);
    }
    ~ScriptGlueTest() override { lua_close(m_state); }

    template <class T>
    T global(const char* name) {
        // The cast throws when the global is missing or of another type, so a misspelt name fails
        // the test instead of giving a default.
        return luabind::object_cast<T>(luabind::globals(m_state)[name]);
    }

    lua_State* m_state;
};

TEST_F(ScriptGlueTest, DocumentsFromCppAreReadable) {
    luabind::globals(m_state)["doc"] = bson::fromjson(R"({"a": 1, "b": "x"})");
    luabind::globals(m_state)["empty"] = bson::BSONObj();
    // Results go into globals because runChunk asks lua_pcall for no return values.
    ASSERT_EQ(runChunk(m_state, "json = doc:jsonString() n = doc:nFields() e1 = doc:isEmpty() e2 = empty:isEmpty()"),
              "");
    EXPECT_EQ(global<std::string>("json"), bson::fromjson(R"({"a": 1, "b": "x"})").jsonString());
    EXPECT_EQ(global<int>("n"), 2);
    EXPECT_FALSE(global<bool>("e1"));
    EXPECT_TRUE(global<bool>("e2"));
}

TEST_F(ScriptGlueTest, NumberHelpersAllowTheUsualTolerance) {
    luabind::globals(m_state)["unset"] = DBL_MAX;
    // 1.000009 is 9e-6 away from 1.0 and passes, 1.0001 is 1e-4 away and does not. 1e308 is huge
    // but still below DBL_MAX, about 1.8e308, so it counts as a set amount.
    ASSERT_EQ(runChunk(m_state,
                       "r1 = isEqual(1.0, 1.000009) r2 = isEqual(1.0, 1.0001) r3 = isInvalidDouble(unset) "
                       "r4 = isInvalidDouble(1e308)"),
              "");
    EXPECT_TRUE(global<bool>("r1"));
    EXPECT_FALSE(global<bool>("r2"));
    EXPECT_TRUE(global<bool>("r3"));
    EXPECT_FALSE(global<bool>("r4"));
}

TEST_F(ScriptGlueTest, WriteLogMapsScriptLevels) {
    utils::ScopedLogCapture capture(g_KDStdLogger);
    ASSERT_EQ(runChunk(m_state, "for level = 1, 5 do writeLog(level, 'line ' .. level) end"), "");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 5u);
    const int expected[] = {utils::LOG_DEBUG, utils::LOG_INFO, utils::LOG_WARN, utils::LOG_ERROR, 50000};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].level, expected[i]);
        EXPECT_EQ(lines[i].text, "line " + std::to_string(i + 1));
    }
}

TEST_F(ScriptGlueTest, WriteLogRefusesAnUnknownLevel) {
    utils::ScopedLogCapture capture(g_KDStdLogger);
    // 0 and 6 lie just outside the valid levels 1 to 5. The third call lacks an argument, so
    // luabind finds no matching signature and raises before writeLog is entered.
    for (const char* chunk : {"writeLog(0, 'x')", "writeLog(6, 'x')", "writeLog('x')"})
        EXPECT_NE(runChunk(m_state, chunk), "") << chunk;
    EXPECT_NE(runChunk(m_state, "writeLog(9, 'x')").find("unknown log level 9"), std::string::npos);
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace

namespace {

TEST(LuaStateTest, UserdataIsAlignedForLuabind) {
    lua_State* state = scriptglue::newLuabindState();
    ASSERT_NE(state, nullptr);
    for (size_t size : {1u, 8u, 24u, 40u, 100u}) {
        void* payload = lua_newuserdata(state, size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(payload) % 16, 0u) << size;
    }
    // Growing and shrinking tables and strings keeps their contents.
    luaL_openlibs(state);
    // Leaves only entries 4991 to 5000 before collecting garbage; entry 4999 must still hold its
    // 4999 % 97 = 52 characters after the table's blocks were moved while growing.
    EXPECT_EQ(runChunk(state,
                       "local t = {} for i = 1, 5000 do t[i] = string.rep('x', i % 97) end "
                       "for i = 1, 4990 do t[i] = nil end collectgarbage() "
                       "assert(#t[4999] == 4999 % 97) assert(table.concat({'a', 'b'}) == 'ab')"),
              "");
    lua_close(state);
}

}  // namespace
