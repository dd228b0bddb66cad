// The trade-error tables are read once per process: each scenario runs in a process of its own.
#include "commontradefunc/CommonTradeFunc.h"

#include "CommonTradeFuncTestAccess.h"
#include "TempFolder.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

namespace kdservice {

namespace {

using Fatal = std::map<int, std::map<int, std::string>>;
using Errors = std::map<int, std::string>;

constexpr int LEVEL_ERROR = 40000;
const char* const READ_FAILED = "initErrors, luaL_dofile error, errorMsg: ";

// A runtime tree whose luaScripts/task/Error.lua holds the script (none when it is null), with the
// working directory in its bin/ while it lives.
class ScriptTree {
public:
    explicit ScriptTree(const char* script) : m_previous(std::filesystem::current_path()) {
        std::filesystem::create_directories(m_folder.path("bin"));
        std::filesystem::create_directories(m_folder.path("luaScripts/task"));
        if (script) write(script);
        std::filesystem::current_path(m_folder.path("bin"));
    }
    // The body runs before the members are destroyed, so the process has left the folder when
    // m_folder goes.
    ~ScriptTree() { std::filesystem::current_path(m_previous); }
    void write(const std::string& script) { m_folder.write("luaScripts/task/Error.lua", script); }
    bool exists(const std::string& name) const { return std::filesystem::exists(m_folder.path(name)); }

private:
    TempFolder m_folder;
    std::filesystem::path m_previous;
};

// The problems found, one a line; empty when the tables are as expected.
std::string compare(const Fatal& fatal, const Errors& notSent) {
    std::ostringstream problems;
    if (CCommonTradeFunc::s_mTradeFatalErrors != fatal) problems << "fatal table differs\n";
    if (CCommonTradeFunc::s_mZuNotSentOrderErrors != notSent) problems << "not-sent table differs\n";
    // This is asked after failed reads too: the flag records that a read was tried, not that it
    // succeeded.
    if (!CCommonTradeFunc::s_bIsInitErrors) problems << "the flag is not set\n";
    return problems.str();
}

// The one ERROR line of a failed read, or the reason why there is none.
std::string readFailedLine(const utils::ScopedLogCapture& log, const std::string& fragment) {
    const auto lines = log.matching(READ_FAILED);
    if (lines.size() != 1) return "expected one read-failed line, got " + std::to_string(lines.size()) + "\n";
    if (lines[0].level != LEVEL_ERROR) return "the read-failed line is not an ERROR\n";
    // The prefix must open the line (rfind at 0), while the fragment may stand anywhere; it ties
    // the failure to the cause the scenario set up.
    if (lines[0].text.rfind(READ_FAILED, 0) != 0 || lines[0].text.find(fragment) == std::string::npos)
        return "unexpected line: " + lines[0].text + "\n";
    return {};
}

// Ends the process with 0 when there are no problems, else prints them and ends with 1.
[[noreturn]] void finish(const std::string& problems) {
    if (!problems.empty()) std::cerr << problems;
    // std::exit does not destroy the locals of its callers, so scenarios with a ScriptTree close
    // it in an inner block before they call finish().
    std::exit(problems.empty() ? 0 : 1);
}

class TradeErrors : public ::testing::Test {
protected:
    // The threadsafe style starts the test binary anew for each EXPECT_EXIT, so the static tables
    // and the flag begin unset in the child, whatever ran before in the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void readsTheFixtureOnce() {
    std::string problems;
    {
        ScriptTree tree(
            "g_trade_fatal_errors = { [1] = { [100] = 'a', [200] = 'b' }, [2] = {} }\n"
            "g_zu_not_sent_order_errors = { [100000] = 'not sent' }\n");
        CCommonTradeFunc::initErrors();
        problems += compare({{1, {{100, "a"}, {200, "b"}}}, {2, {}}}, {{100000, "not sent"}});
        // A second read would show here, as platform 3 would appear; the unchanged tables prove
        // that the second call reads nothing.
        tree.write("g_trade_fatal_errors = { [3] = { [1] = 'x' } }\n");
        CCommonTradeFunc::initErrors();
        problems += compare({{1, {{100, "a"}, {200, "b"}}}, {2, {}}}, {{100000, "not sent"}});
    }
    finish(problems);
}

TEST_F(TradeErrors, FixtureScriptGivesTwoPlatformsAndOneNotSentErrorOnce) {
    // The empty pattern matches any stderr text, so the exit code alone decides; the printed
    // problems show up in the failure message.
    EXPECT_EXIT(readsTheFixtureOnce(), ::testing::ExitedWithCode(0), "");
}

void convertsKeysAndValues() {
    std::string problems;
    {
        ScriptTree tree(
            "g_trade_fatal_errors = { ['4'] = { ['7'] = 'seven', x = 'zero', [8] = 80 }, [5] = 'not a table' }\n"
            "g_zu_not_sent_order_errors = { [1] = {}, [2] = 'two', [3] = true, [12.0] = 12 }\n");
        CCommonTradeFunc::initErrors();
        // String keys holding digits become numbers ('4' gives 4), the key x becomes 0, and the
        // number 80 becomes the text 80. A platform whose value is no table keeps an empty entry.
        // In the flat table the values {} and true are dropped, while 12.0 gives key 12.
        problems += compare({{4, {{7, "seven"}, {0, "zero"}, {8, "80"}}}, {5, {}}}, {{2, "two"}, {12, "12"}});
    }
    finish(problems);
}

TEST_F(TradeErrors, KeysAreIntegersAndValuesTexts) {
    EXPECT_EXIT(convertsKeysAndValues(), ::testing::ExitedWithCode(0), "");
}

void toleratesGlobalsOfOtherKinds() {
    std::string problems;
    {
        // The second table is never defined, and the script's own __index raises an error for
        // missing names. The read must still end with empty tables, so looking up the missing name
        // must not let that error out.
        ScriptTree tree(
            "g_trade_fatal_errors = 5\n"
            "setmetatable(_G, { __index = function(t, k) error('no global ' .. k) end })\n");
        CCommonTradeFunc::initErrors();
        problems += compare({}, {});
    }
    finish(problems);
}

TEST_F(TradeErrors, GlobalsOfOtherKindsOrMissingLeaveTheTablesEmpty) {
    EXPECT_EXIT(toleratesGlobalsOfOtherKinds(), ::testing::ExitedWithCode(0), "");
}

void missingScriptIsReadOnce() {
    std::string problems;
    {
        ScriptTree tree(nullptr);
        utils::ScopedLogCapture log;
        CCommonTradeFunc::initErrors();
        problems += readFailedLine(log, "Error.lua");
        problems += compare({}, {});
        // A valid script appears after the failure; key 1 would be in the table if the second call
        // read again.
        tree.write("g_zu_not_sent_order_errors = { [1] = 'late' }\n");
        CCommonTradeFunc::initErrors();
        problems += compare({}, {});
    }
    finish(problems);
}

TEST_F(TradeErrors, MissingScriptLogsAndIsNotTriedAgain) {
    EXPECT_EXIT(missingScriptIsReadOnce(), ::testing::ExitedWithCode(0), "");
}

// The script gets no operating-system, file or module access and cannot load chunks.
void refusesTheScript(const std::string& call, const std::string& fragment) {
    std::string problems;
    {
        ScriptTree tree(nullptr);
        // Both tables are assigned before the forbidden call, so empty tables afterwards show that
        // a script failing on its last line leaves nothing behind.
        tree.write("g_trade_fatal_errors = { [1] = { [100] = 'a' } }\n"
                   "g_zu_not_sent_order_errors = { [100000] = 'not sent' }\n" +
                   call + "\n");
        utils::ScopedLogCapture log;
        CCommonTradeFunc::initErrors();
        problems += readFailedLine(log, fragment);
        problems += compare({}, {});
        // The working directory is bin/, so ../touched in the scripts is the name touched at the
        // tree's root, where exists() looks.
        if (tree.exists("touched")) problems += "the script reached the file system\n";
    }
    finish(problems);
}

TEST_F(TradeErrors, ScriptsReachingOutsideFailAndLeaveTheTablesEmpty) {
    const struct {
        std::string call;
        std::string fragment;
    } cases[] = {
        {"os.execute('touch ../touched')", "os"},
        {"io.open('../touched', 'w')", "io"},
        {"require('os')", "require"},
        {"dofile('../touched')", "dofile"},
        {"loadfile('../touched')", "loadfile"},
        {"load(string.dump(function() end))", "load"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(refusesTheScript(c.call, c.fragment), ::testing::ExitedWithCode(0), "") << c.call;
}

// Writer for lua_dump, which may hand over the chunk in pieces, so each piece is appended;
// returning 0 tells Lua to go on.
int appendChunk(lua_State*, const void* bytes, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// A precompiled chunk of a script that would define the tables.
std::string binaryChunk() {
    lua_State* state = luaL_newstate();
    std::string chunk;
    // Loading compiles the text without running it and leaves the function on the stack, where
    // lua_dump takes it. A failure yields an empty string, which the caller checks for.
    if (luaL_loadstring(state, "g_zu_not_sent_order_errors = { [1] = 'binary' }") == LUA_OK)
        lua_dump(state, &appendChunk, &chunk);
    lua_close(state);
    return chunk;
}

void refusesABinaryChunk() {
    std::string problems;
    {
        const std::string chunk = binaryChunk();
        // Byte 0x1b opens a precompiled Lua chunk. Without this check a failed dump would go
        // unnoticed, and the scenario would not be about a binary chunk at all.
        if (chunk.empty() || chunk[0] != '\x1b') problems += "no binary chunk was made\n";
        ScriptTree tree(nullptr);
        tree.write(chunk);
        utils::ScopedLogCapture log;
        CCommonTradeFunc::initErrors();
        problems += readFailedLine(log, "binary");
        problems += compare({}, {});
    }
    finish(problems);
}

TEST_F(TradeErrors, PrecompiledScriptsAreRefused) {
    EXPECT_EXIT(refusesABinaryChunk(), ::testing::ExitedWithCode(0), "");
}

void readsTheShippedScript() {
    // There is no ScriptTree here: the script is found from the directory the test program is
    // started in, which has to suit the runtime tree.
    CCommonTradeFunc::initErrors();
    const Errors counter = {{300001, "unknown account"}, {300002, "unknown instrument"}, {300003, "bad volume"},
                            {300004, "bad price"},       {300005, "not enough funds"},  {300006, "not enough position"}};
    Errors notSent = counter;
    notSent.emplace(300008, "the counter's book could not be written");
    // Platform 0 has the six errors 300001 to 300006 and no other platform exists; 300008 is only
    // in the not-sent table, and 300007 is in neither.
    finish(compare({{0, counter}}, notSent));
}

// The runtime tree's script: the counter's refusals, fatal on platform 0 and never sent, and its
// book's failure, never sent and not fatal.
TEST_F(TradeErrors, ShippedScriptHoldsTheCountersErrors) {
    EXPECT_EXIT(readsTheShippedScript(), ::testing::ExitedWithCode(0), "");
}

TEST(TradeErrorIds, NotSentIdsAreTheTasksOwn) {
    for (const int id : {100000, 100001, 100002, 100009, 100011, 100012}) EXPECT_FALSE(CCommonTradeFuncTestAccess::notSent(id)) << id;
    // 100010 lies between ids that give false, and 100003 follows one, so the check goes by single
    // ids and not by one range.
    for (const int id : {100010, 0, 100003, 300005, -1}) EXPECT_TRUE(CCommonTradeFuncTestAccess::notSent(id)) << id;
}

}  // namespace
}  // namespace kdservice
