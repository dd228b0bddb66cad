/*
 * Runs small Lua scripts through LuaConfig and checks both the answer and the exact log lines each
 * question leaves. The fixture writes a script to a temporary folder, loads it into one shared
 * reader and records the standard logger from before the load. Since failures never throw, the
 * captured lines are what tells a failed question from a function that really returned the empty
 * text. Tests that count lines over several cases clear the capture before each case.
 */
#include "luaconfig.h"

#include "TempFolder.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using luabase::LuaConfig;

// A reader of a script written into a fresh folder, with every line of the standard logger recorded.
class LuaConfigTest : public ::testing::Test {
protected:
    LuaConfigTest() : m_capture(g_KDStdLogger) {}

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
    // reader not initialised by this call. Each call overwrites the same script.lua and runs init
    // again on the same reader.
    void load(const std::string& script) {
        const std::string path = m_folder.path("script.lua");
        ASSERT_TRUE(utils::FileHelper::write(path, script));
        m_config.init(path);
    }

    // Tests compare this count with the count of all captured lines to show that no line of
    // another level was written.
    std::vector<utils::CapturedLine> linesAt(int level) const {
        std::vector<utils::CapturedLine> found;
        for (auto& line : m_capture.lines())
            if (line.level == level) found.push_back(line);
        return found;
    }

    // Destruction runs in reverse order: the reader closes its Lua state first, then the capture
    // ends, and the folder goes last.
    TempFolder m_folder;
    utils::ScopedLogCapture m_capture;
    LuaConfig m_config;
};

TEST_F(LuaConfigTest, MissingScriptLogsOnceAndEveryQuestionAnswersEmpty) {
    m_config.init(m_folder.path("absent.lua"));
    ASSERT_EQ(linesAt(utils::LOG_ERROR).size(), 1u);
    EXPECT_NE(m_capture.lines()[0].text.find("absent.lua"), std::string::npos);

    // The Lua state exists although the file could not be loaded, so this question fails inside
    // the protected call, on calling nil, and not in the "before init" branch.
    EXPECT_EQ(m_config.getConfig("getTradeGate"), "");
    EXPECT_EQ(linesAt(utils::LOG_ERROR).size(), 2u);
    EXPECT_EQ(m_capture.lines().size(), 2u);
}

TEST_F(LuaConfigTest, QuestionBeforeInitAnswersEmpty) {
    // With no Lua state the call returns false before it reaches Lua, so the two-argument form
    // skips its DEBUG line and the ERROR line stays the only one.
    EXPECT_EQ(m_config.getConfig("getTradeGate", "a", "b"), "");
    EXPECT_EQ(linesAt(utils::LOG_ERROR).size(), 1u);
    EXPECT_EQ(m_capture.lines().size(), 1u);
}

// A script that fails to load writes one ERROR line; what it defined before failing stays usable,
// and printLog stays unregistered.
TEST_F(LuaConfigTest, BrokenScriptLeavesOneErrorLineAndWhatItDefinedBefore) {
    struct Case {
        const char* what;
        const char* script;
        const char* function;
        const char* answer;
    };
    // A syntax error stops the script before any of it runs, so even the function written ahead of
    // the error is undefined. A run-time error comes after that definition has taken effect, so
    // "kept" still answers "k". In the last case "later" exists, but it fails on its own call to
    // printLog, which is nil.
    const Case cases[] = {
        {"syntax error", "function kept() return 'k' end\nfunction broken(", "kept", ""},
        {"run-time error", "function kept() return 'k' end\nerror('stop here')", "kept", "k"},
        {"printLog at the top level", "function kept() return 'k' end\nprintLog('too early')", "kept", "k"},
        {"printLog unregistered later", "function later() printLog('x') return 'y' end\nprintLog('early')",
         "later", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.path("broken.lua");
        ASSERT_TRUE(utils::FileHelper::write(path, c.script));
        m_capture.clear();
        LuaConfig config;
        config.init(path);
        EXPECT_EQ(linesAt(utils::LOG_ERROR).size(), 1u);
        EXPECT_EQ(config.getConfig(c.function), c.answer);
        // The load error is always one line. An empty expected answer means the question failed
        // too and added a second.
        EXPECT_EQ(m_capture.lines().size(), std::string(c.answer).empty() ? 2u : 1u);
        EXPECT_TRUE(m_capture.matching("too early").empty());
    }
}

// What a function's result becomes: strings unchanged, numbers as Lua writes them, the first of
// several results; anything without a text (or a failed call) answers empty with one ERROR line.
TEST_F(LuaConfigTest, ResultsBecomeTextOrEmptyWithOneErrorLine) {
    load(R"(
        function port() return 8080 end
        function ratio() return 2.5 end
        function two() return "first", "second" end
        function zeroByte() return "a\0b" end
        function empty() return "" end
        function none() end
        function nilValue() return nil end
        function flag() return true end
        function tableValue() return {} end
        function fails() error("broken") end
        function failsWithTable() error({}) end
        notAFunction = 5
    )");
    ASSERT_TRUE(m_capture.lines().empty());
    struct Case {
        const char* function;
        // A std::string and not a C string, because the zeroByte answer has to keep its three
        // bytes; a plain literal would end after "a".
        std::string answer;
        size_t errorLines;
    };
    const Case cases[] = {
        {"port", "8080", 0},
        {"ratio", "2.5", 0},
        {"two", "first", 0},
        {"zeroByte", std::string("a\0b", 3), 0},
        {"empty", "", 0},
        {"none", "", 1},
        {"nilValue", "", 1},
        {"flag", "", 1},
        {"tableValue", "", 1},
        {"fails", "", 1},
        {"failsWithTable", "", 1},
        {"notAFunction", "", 1},
        {"undefined", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        m_capture.clear();
        EXPECT_EQ(m_config.getConfig(c.function), c.answer);
        // Lua drops surplus arguments, so the one-argument form must give the same result. Each
        // case is thus asked twice and leaves twice its error lines: "flag" leaves 2, "empty"
        // none.
        EXPECT_EQ(m_config.getConfig(c.function, "x"), c.answer);
        EXPECT_EQ(linesAt(utils::LOG_ERROR).size(), 2 * c.errorLines);
    }
    // The error lines must also say what went wrong: the script's own message for a raised error,
    // the name of the Lua type for a result without a text.
    m_capture.clear();
    m_config.getConfig("fails");
    EXPECT_EQ(m_capture.matching("broken").size(), 1u);
    m_config.getConfig("flag");
    EXPECT_EQ(m_capture.matching("boolean").size(), 1u);
}

TEST_F(LuaConfigTest, ErrorTextIsLoggedUnchanged) {
    // Level 0 keeps Lua from putting the script position in front of the message, so the logged
    // text can be compared whole. The braces and percent signs would change if the message were
    // ever used as a format string.
    load(R"(function fails() error("100% sure {0} %s %1%", 0) end)");
    EXPECT_EQ(m_config.getConfig("fails"), "");
    const auto lines = linesAt(utils::LOG_ERROR);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "100% sure {0} %s %1%");
}

// A script may guard its globals with a metatable that raises an error for unknown names; asking
// for such a name must answer empty, not end the process.
TEST_F(LuaConfigTest, GlobalsGuardedByMetatableAnswerEmpty) {
    load(R"(
        function known() printLog("seen") return "k" end
        setmetatable(_G, {
            __index = function(_, name) error("undeclared " .. name, 2) end,
            __newindex = function(_, name) error("assignment to " .. name, 2) end,
        })
    )");
    // Loading must get printLog into the globals although __newindex refuses new names. This call
    // then finds both names present, so __index is not consulted.
    EXPECT_EQ(m_config.getConfig("known"), "k");
    EXPECT_EQ(m_capture.matching("seen").size(), 1u);
    // Here the lookup itself raises the error, before any call takes place. It is caught because
    // callGlobal does the lookup in protected mode as well.
    EXPECT_EQ(m_config.getConfig("unknown", "a", "b"), "");
    EXPECT_EQ(m_capture.matching("undeclared unknown").size(), 1u);
}

TEST_F(LuaConfigTest, ArgumentsReachTheFunctionInOrder) {
    // select("#", ...) counts nil arguments too, so "0" and "1" prove that the shorter forms pass
    // no padding.
    load(R"(
        function count(...) return select("#", ...) end
        function wrap(a) return "<" .. a .. ">" end
        function join(a, b) return a .. "|" .. b end
    )");
    EXPECT_EQ(m_config.getConfig("count"), "0");
    EXPECT_EQ(m_config.getConfig("count", "a"), "1");
    EXPECT_EQ(m_config.getConfig("count", "a", "b"), "2");
    EXPECT_EQ(m_config.getConfig("wrap", "x"), "<x>");
    EXPECT_EQ(m_config.getConfig("join", "first", "second"), "first|second");
}

// Only the two-argument form logs a success, and then the length of the answer, never its text:
// module settings hold broker connection settings and credentials.
TEST_F(LuaConfigTest, SuccessLogsOnlyNameAndLengthOfTwoArgumentAnswers) {
    load(R"(function getBrokerModuleConfig(file, key) return "[login]\npassword=s3cret\n" end)");
    EXPECT_NE(m_config.getConfig("getBrokerModuleConfig"), "");
    EXPECT_NE(m_config.getConfig("getBrokerModuleConfig", "a"), "");
    EXPECT_TRUE(m_capture.lines().empty());

    // The \n in the raw string reaches Lua as an escape and becomes one byte, so the answer has 7
    // + 1 + 15 + 1 = 24 bytes and the line ends in "ret length = 24".
    const std::string answer = m_config.getConfig("getBrokerModuleConfig", "module.ini", "1_7_9999");
    const auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_DEBUG);
    EXPECT_EQ(lines[0].text, "func = getBrokerModuleConfig, ret length = " + std::to_string(answer.size()));
    EXPECT_EQ(m_capture.matching("s3cret").size(), 0u);
}

TEST_F(LuaConfigTest, PrintLogWritesErrorLineFromInsideAFunction) {
    load(R"(function tell() printLog("x") return "y" end)");
    EXPECT_EQ(m_config.getConfig("tell"), "y");
    const auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_ERROR);
    EXPECT_EQ(lines[0].text, "x");
}

// The refused call raises a Lua error inside the function, so "y" is never returned and the single
// ERROR line is that error, not a printed text. The number 5 is refused as well, although Lua
// itself readily turns numbers into strings.
TEST_F(LuaConfigTest, PrintLogRefusesAnythingButOneString) {
    load(R"(
        function noArgument() printLog() return "y" end
        function number() printLog(5) return "y" end
        function twoTexts() printLog("a", "b") return "y" end
    )");
    for (const char* function : {"noArgument", "number", "twoTexts"}) {
        SCOPED_TRACE(function);
        m_capture.clear();
        EXPECT_EQ(m_config.getConfig(function), "");
        EXPECT_EQ(linesAt(utils::LOG_ERROR).size(), 1u);
        EXPECT_EQ(m_capture.lines().size(), 1u);
    }
}

// A second init replaces the first script's state (closing it) instead of leaking it.
TEST_F(LuaConfigTest, InitAgainReplacesTheScript) {
    load("function first() return '1' end");
    load("function second() return '2' end");
    EXPECT_EQ(m_config.getConfig("second"), "2");
    // The new state starts with fresh globals, so nothing of the first script can still be called.
    EXPECT_EQ(m_config.getConfig("first"), "");
}

// One instance asked from eight threads: every caller gets its own answer, and the script's state
// (a global counter) sees every call exactly once.
TEST_F(LuaConfigTest, ConcurrentQuestionsAllGetTheirAnswers) {
    // The increment of calls is a separate read and write in Lua. The total comes out right only
    // because the reader's lock lets one question run at a time.
    load(R"(
        calls = 0
        function echo(a, b) calls = calls + 1 return a .. ":" .. b end
        function callCount() return calls end
    )");
    constexpr int kThreads = 8;
    constexpr int kCalls = 300;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads run. The rest is captured by
        // reference, which holds because all threads are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const std::string a = std::to_string(t), b = std::to_string(i);
                // Thread 3 in its round 17 must get "3:17"; an answer meant for another caller
                // would differ in one of the two numbers.
                if (m_config.getConfig("echo", a, b) != a + ":" + b) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // 8 threads with 300 calls each make "2400"; a lost or repeated call would change it.
    EXPECT_EQ(m_config.getConfig("callCount"), std::to_string(kThreads * kCalls));
}

}  // namespace
