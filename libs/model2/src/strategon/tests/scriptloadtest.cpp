// Loading a strategy's script: reading, coding conversion, the module it runs in, its arguments
// and functions, and how failures reach the log, the host and the strategy's output.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "motorlib/FormulaEnv.h"
#include "python/scriptcoding.h"
#include "python/strategon.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

#define SCRIPT_LOAD_TEST KD_ENGINE_SUITE(ScriptLoad)
#define SCRIPT_CODING_TEST KD_ENGINE_SUITE(ScriptCoding)

namespace {

const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";         // "中文" in GBK
const std::string kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87";  // "中文" in UTF-8

class SCRIPT_LOAD_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void TearDown() override { se::FormulaEnv::s_defaultFormulaArgs.clear(); }

    std::shared_ptr<se::Strategon> makeStrategy(const std::string& requestId,
                                                const std::map<std::string, std::string>& args = {}) {
        auto param = testRunParam(requestId);
        param.m_mapFormulaArgs = args;
        auto strategy = createTestStrategy(param);
        m_host.attach(*strategy);
        return strategy;
    }

    static int load(se::Strategon& strategy, const std::string& path) {
        return se::runOnLoop<int>(g_workLoop, [&] { return strategy.loadFile(path, "key"); });
    }

    // repr() of a module attribute of the loaded script; "<missing>" when it has none.
    static std::string attributeRepr(se::Strategon& strategy, const std::string& name) {
        return se::runOnLoop<std::string>(g_workLoop, [&] {
            const py::object& module = se::StrategonTestAccess(strategy).module().get();
            if (!module || !py::hasattr(module, name.c_str())) return std::string("<missing>");
            return py::repr(module.attr(name.c_str())).cast<std::string>();
        });
    }

    TempFolder m_scripts;
    HostRecord m_host;
};

TEST_F(SCRIPT_LOAD_TEST, MissingFileReturns544AndChangesNothing) {
    auto strategy = makeStrategy("missing_1");
    utils::ScopedLogCapture log(se::engineLogger());
    const std::string path = m_scripts.path() + "/absent.py";
    EXPECT_EQ(load(*strategy, path), -544);
    const auto lines = log.matching("open " + path + " failed!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_ERROR);
    se::StrategonTestAccess access(*strategy);
    EXPECT_EQ(access.moduleName(), "");
    EXPECT_EQ(attributeRepr(*strategy, "__name__"), "<missing>");
    EXPECT_TRUE(m_host.messages().empty());
    int position = 0, total = 0;
    strategy->getProgress(position, total);
    EXPECT_NE(position, -1);  // not finished
}

// The module is named "_M_" + script name + "_" + the last "_"-part of the request id; a path may
// use "\" as its separator (written on Windows), here inside a Linux file name.
TEST_F(SCRIPT_LOAD_TEST, ModuleNameFollowsScriptAndRequestId) {
    struct Case {
        std::string requestId;
        std::string fileName;
        std::string scriptName;
        std::string moduleName;
    };
    const Case cases[] = {
        {"a__b_c", "x.py", "x", "_M_x_c"},
        {"a_b_c", "x.py", "x", "_M_x_c"},
        {"abc", "x.py", "x", "_M_x_abc"},
        {"a_b", "win\\y.py", "y", "_M_y_b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requestId + " " + c.fileName);
        auto strategy = makeStrategy(c.requestId);
        ASSERT_EQ(load(*strategy, m_scripts.write(c.fileName, "value = 1\n")), 0);
        se::StrategonTestAccess access(*strategy);
        EXPECT_EQ(access.scriptName(), c.scriptName);
        EXPECT_EQ(access.moduleName(), c.moduleName);
        EXPECT_EQ(attributeRepr(*strategy, "__name__"), "'" + c.moduleName + "'");
    }
}

TEST_F(SCRIPT_LOAD_TEST, FormulaArgumentsBecomeTypedModuleAttributes) {
    se::FormulaEnv::s_defaultFormulaArgs = {{"whole", "99"}, {"fromHost", "7"}};
    auto strategy = makeStrategy("args_1", {{"whole", "12"},
                                            {"plus", "+5"},
                                            {"minus", "-3"},
                                            {"tooLarge", "9223372036854775808"},
                                            {"half", "0.5"},
                                            {"pointOnly", "1."},
                                            {"exponent", "1.5e3"},
                                            {"noPoint", "1e5"},
                                            {"openExponent", "1.5e"},
                                            {"letters", "abc"},
                                            {"empty", ""},
                                            {"account", "123"},
                                            {"strategyRemark", "1.5"}});
    ASSERT_EQ(load(*strategy, m_scripts.write("args.py", "seen = whole\n")), 0);
    const std::pair<const char*, const char*> expected[] = {
        {"whole", "12"},           // the run's value wins over the host default
        {"fromHost", "7"},         // a host default the run does not give
        {"plus", "5"},
        {"minus", "-3"},
        {"tooLarge", "'9223372036854775808'"},
        {"half", "0.5"},
        {"pointOnly", "1.0"},
        {"exponent", "1500.0"},
        {"noPoint", "'1e5'"},      // no "." and not a whole number
        {"openExponent", "'1.5e'"},
        {"letters", "'abc'"},
        {"empty", "''"},
        {"account", "'123'"},      // kept as text
        {"strategyRemark", "1.5"}, // the text rule applies only without "."
        {"seen", "12"},            // the script sees them while it runs
    };
    for (const auto& e : expected) EXPECT_EQ(attributeRepr(*strategy, e.first), e.second) << e.first;
}

TEST_F(SCRIPT_LOAD_TEST, ScriptFunctionsAndContextObjectAreFound) {
    auto strategy = makeStrategy("functions_1");
    const std::string first = m_scripts.write("first.py",
                                              "def init(C):\n    pass\n"
                                              "def handlebar(C):\n    pass\n");
    ASSERT_EQ(load(*strategy, first), 0);
    se::runOnLoop<void>(g_workLoop, [&] {
        se::StrategonTestAccess access(*strategy);
        EXPECT_TRUE(access.init());
        EXPECT_TRUE(access.handlebar());
        EXPECT_FALSE(access.beforeInit());
        EXPECT_FALSE(access.afterInit());
        EXPECT_FALSE(access.stop());
        EXPECT_TRUE(access.resumeContextInfo());
        const py::object& context = access.pyContext().get();
        ASSERT_TRUE(context);
        EXPECT_EQ(std::string(Py_TYPE(context.ptr())->tp_name), "__PyContext");
        // The wrapper holds the strategy's own context, not a copy.
        EXPECT_EQ(context.attr("context").cast<se::ContextInfo*>(), &strategy->getContextInfo());
        // The engine's names reach the script's namespace.
        EXPECT_TRUE(py::hasattr(access.module().get(), "ForceInterrupt"));
    });

    // A second load makes a new module, keeps the functions the new script lacks and does not
    // add the folder to the module path again.
    ASSERT_EQ(load(*strategy, m_scripts.write("second.py", "def stop(C):\n    pass\n")), 0);
    se::runOnLoop<void>(g_workLoop, [&] {
        se::StrategonTestAccess access(*strategy);
        EXPECT_TRUE(access.init());
        EXPECT_TRUE(access.stop());
        EXPECT_EQ(access.moduleName(), "_M_second_1");
        py::list path = py::module_::import("sys").attr("path");
        EXPECT_EQ(path.attr("count")(m_scripts.path()).cast<int>(), 1);
    });
}

TEST_F(SCRIPT_LOAD_TEST, CodingCommentDecidesTheConversion) {
    struct Case {
        const char* name;
        std::string script;
        int result;
        const char* unsupported;  // the WARN line's coding name, or null
        std::string text;         // the script's text once it ran
    };
    const Case cases[] = {
        // GBK bytes under a utf-8 comment are converted before they run.
        {"utf8Gbk", "# -*- coding: utf-8 -*-\ntext = '" + kGbkChinese + "'\n", 0, nullptr, kUtf8Chinese},
        {"utf8Already", "#coding=utf8\ntext = '" + kUtf8Chinese + "'\n", 0, nullptr, kUtf8Chinese},
        // Under a gbk comment the interpreter decodes the bytes itself.
        {"gbk", "\n  # coding: gbk\ntext = '" + kGbkChinese + "'\n", 0, nullptr, kUtf8Chinese},
        // Unconverted: the interpreter reads the bytes by the comment, "\xE9" as latin-1 "é".
        {"latin1", "# coding: latin-1\ntext = '\xE9'\n", 0, "latin-1", "\xC3\xA9"},
        {"capitals", "# CODING=UTF8\ntext = '" + kUtf8Chinese + "'\n", 0, "UTF8", kUtf8Chinese},
        // Only the first non-blank line counts: these GBK bytes stay unconverted and fail.
        {"secondLine", "x = 1\n# coding: utf-8\ntext = '" + kGbkChinese + "'\n", -1, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto strategy = makeStrategy(std::string("coding_") + c.name);
        utils::ScopedLogCapture log(se::engineLogger());
        ASSERT_EQ(load(*strategy, m_scripts.write(std::string(c.name) + ".py", c.script)), c.result);
        if (c.result == 0) {
            EXPECT_EQ(attributeRepr(*strategy, "text"), "'" + c.text + "'");
        }
        const auto warned = log.matching("Unsupported coding: ");
        if (c.unsupported) {
            ASSERT_EQ(warned.size(), 1u);
            EXPECT_EQ(warned[0].text, std::string("Unsupported coding: ") + c.unsupported);
            EXPECT_EQ(warned[0].level, utils::LOG_WARN);
        } else {
            EXPECT_TRUE(warned.empty());
        }
    }
}

TEST_F(SCRIPT_LOAD_TEST, SyntaxErrorIsReportedToLogHostAndOutput) {
    auto strategy = makeStrategy("syntax_1");
    utils::ScopedLogCapture log(se::engineLogger());
    const std::string path = m_scripts.write("broken.py", "x = 1\ny = = 2\n");
    EXPECT_EQ(load(*strategy, path), -1);

    ASSERT_EQ(m_host.messages().size(), 1u);
    EXPECT_EQ(m_host.messages()[0].first, 23);
    const std::string message = m_host.messages()[0].second;
    EXPECT_NE(message.find("SyntaxError"), std::string::npos) << message;
    const auto warned = log.matching("[strategon] loadFile broken pyerror! msg: " + message);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, utils::LOG_WARN);
    EXPECT_EQ(log.matching("[strategon] syntax_1 run script failed!, msg: ").size(), 1u);
    // The text reaches the output twice at level 2: from the error report and from the loader;
    // between them the trace shows the author the file, the line and the caret.
    int copies = 0;
    std::string trace;
    for (const auto& block : m_host.output()) {
        EXPECT_EQ(block.first, se::STD_DATA_ERROR);
        if (block.second == message) ++copies;
        else trace += block.second;
    }
    EXPECT_EQ(copies, 2);
    EXPECT_NE(trace.find("File \"" + path + "\", line 2"), std::string::npos) << trace;
    EXPECT_NE(trace.find("y = = 2"), std::string::npos) << trace;
    EXPECT_NE(trace.find("^"), std::string::npos) << trace;
    EXPECT_TRUE(log.matching("[strategon] extract trace failed").empty());
    int position = 0, total = 0;
    strategy->getProgress(position, total);
    EXPECT_EQ(position, -1);  // the run is finished
}

TEST_F(SCRIPT_LOAD_TEST, RunTimeErrorSendsItsStackTraceToTheOutput) {
    auto strategy = makeStrategy("raise_1");
    utils::ScopedLogCapture log(se::engineLogger());
    const std::string path = m_scripts.write("raise.py", "def fail():\n    raise ValueError('bad value')\nfail()\n");
    EXPECT_EQ(load(*strategy, path), -1);
    ASSERT_EQ(m_host.messages().size(), 1u);
    EXPECT_NE(m_host.messages()[0].second.find("bad value"), std::string::npos);
    bool traced = false;
    for (const auto& block : m_host.output())
        traced = traced || (block.second.find("Traceback") != std::string::npos &&
                            block.second.find("File \"" + path + "\", line 2, in fail") != std::string::npos);
    EXPECT_TRUE(traced);
    EXPECT_EQ(log.matching("[strategon] stacktrace: Traceback").size(), 1u);
}

// Bytes the interpreter cannot read give a clear error: the load fails, never the process.
TEST_F(SCRIPT_LOAD_TEST, UnreadableBytesFailTheLoadWithAClearError) {
    struct Case {
        const char* name;
        std::string script;
        const char* fragment;  // in the message to the host
    };
    const Case cases[] = {
        {"gbkWithoutComment", "text = '" + kGbkChinese + "'\n", "SyntaxError"},
        {"invalidUtf8", "# coding: utf-8\ntext = '\xFF\xFE\xFD'\n", "SyntaxError"},
        {"nulByte", std::string("x = 1\n\0y = 2\n", 13), "null bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.clearMessages();
        auto strategy = makeStrategy(std::string("bytes_") + c.name);
        EXPECT_EQ(load(*strategy, m_scripts.write(std::string(c.name) + ".py", c.script)), -1);
        ASSERT_EQ(m_host.messages().size(), 1u);
        EXPECT_NE(m_host.messages()[0].second.find(c.fragment), std::string::npos) << m_host.messages()[0].second;
    }
}

TEST(SCRIPT_CODING_TEST, FirstCommentLineAndDeclaredCoding) {
    struct Case {
        std::string text;
        std::string line;
        std::string coding;
    };
    const Case cases[] = {
        {"# coding: utf-8\nx = 1", "# coding: utf-8", "utf-8"},
        {"\r\n \t\f\r\n  #-*- coding=gbk -*-\r\nx", "#-*- coding=gbk -*-", "gbk"},
        {"x = 1\n# coding: utf-8", "", ""},
        {"", "", ""},
        {" \t\n\n", "", ""},
        {"# just a comment", "# just a comment", ""},
        {"# coding: \tlatin-1.x rest", "# coding: \tlatin-1.x rest", "latin-1.x"},
        {"# Coding:utf_8", "# Coding:utf_8", "utf_8"},
        // The first "coding" without a name is passed over, as the pattern backtracks.
        {"# coding: !  encoding=cp936", "# coding: !  encoding=cp936", "cp936"},
        {"# coding utf-8", "# coding utf-8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(se::firstCommentLine(c.text), c.line);
        EXPECT_EQ(se::declaredCoding(se::firstCommentLine(c.text)), c.coding);
    }
}

}  // namespace
