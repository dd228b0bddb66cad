// The script guard of the process: the import finder and its module check against the host's
// module lists, the function blocks of the file-I/O policies, and a guard that cannot be installed.
// The guard is installed once per process, by its first strategy, from the policy and the lists
// in place then: each case sets them up before it creates a strategy, in a process of its own.
#include "enginelog.h"
#include "enginetest.h"
#include "scriptguardopener.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "motorlib/FormulaManager.h"
#include "motorlib/ModuleLists.h"
#include "python/scriptguard.h"
#include "python/strategon.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace py = pybind11;

#define SCRIPT_GUARD_TEST KD_ENGINE_SUITE(ScriptGuard)
#define SCRIPT_GUARD_POLICY_TEST KD_ENGINE_SUITE(ScriptGuardPolicy)

namespace {

// The fixture package "pandas": read_csv, and the same function under a second name that the
// guard does not touch.
const char* const kPandasFixture = R"(
def read_csv(path):
    return 'rows of ' + path
_real_read_csv = read_csv
)";

// Helpers of the scripts: what an import or a call raises.
const char* const kHelpers = R"(
import sys

def attempt(name):
    try:
        __import__(name)
        return 'imported'
    except PermissionError as error:
        return str(error)

def attempt_from(name, folder):
    # Imports the module afresh from the folder, then puts back the one the process had.
    saved = sys.modules.pop(name)
    sys.path.insert(0, folder)
    try:
        return attempt(name)
    finally:
        sys.path.remove(folder)
        sys.modules[name] = saved

def attempt_fresh(name):
    # Imports the module as if the process had never loaded it or its submodules.
    for loaded in [n for n in sys.modules if n == name or n.startswith(name + '.')]:
        del sys.modules[loaded]
    return attempt(name)

def call(function, *args):
    try:
        return function(*args)
    except (PermissionError, TypeError) as error:
        return '%s: %s' % (type(error).__name__, error)
)";

size_t guardFinders() {
    return onWork<size_t>([] {
        size_t count = 0;
        for (const py::handle finder : py::reinterpret_borrow<py::list>(PySys_GetObject("meta_path")))
            count += py::str(py::type::of(finder).attr("__name__")).cast<std::string>() == "_specfinder";
        return count;
    });
}

class GuardTest {
protected:
    // The host's settings for the guard, which its first strategy reads: call before it.
    static void setFileIOPolicy(int value) {
        utils::CSingletonT<se::FormulaManager>::instance()->setAllowPyFileIO(value);
    }
    static void writeList(const std::string& file, const std::string& text) {
        std::filesystem::create_directories("../config");
        ASSERT_TRUE(utils::FileHelper::write("../config/" + file, text));
    }
    static void removeLists() {
        std::filesystem::remove("../config/py_white_modules.txt");
        std::filesystem::remove("../config/py_black_modules.txt");
    }

    // A strategy with the script, written into the fixture folder (which its load puts on the
    // module path), loaded.
    std::shared_ptr<se::Strategon> loaded(const std::string& requestId, const std::string& source, int expected = 0) {
        auto strategy = createTestStrategy(testRunParam(requestId));
        m_strategies.push_back(strategy);
        m_host.attach(*strategy);
        const std::string path = m_modules.write(requestId + ".py", source);
        EXPECT_EQ(onWork<int>([&] { return strategy->loadFile(path, "key"); }), expected);
        return strategy;
    }

    // str() of an expression evaluated in the script's namespace.
    static std::string eval(se::Strategon& strategy, const std::string& expression) {
        return onWork<std::string>([&] {
            const py::object& module = se::StrategonTestAccess(strategy).module().get();
            return py::str(py::eval(expression, module.attr("__dict__"))).cast<std::string>();
        });
    }

    // The text a refusal without a text of its own gives.
    static std::string bareRefusal() {
        return onWork<std::string>([] {
            pyguard::raiseRefusal();
            py::error_already_set error;
            return py::str(error.value()).cast<std::string>();
        });
    }

    void stopAll() {
        for (auto& strategy : m_strategies) onWork([&] { strategy->stop(); });
        removeLists();
        setFileIOPolicy(3);
    }

    TempFolder m_modules;
    HostRecord m_host;
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
};

class SCRIPT_GUARD_TEST : public ::testing::Test, protected GuardTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    static void TearDownTestSuite() { openScriptGuard(); }
    void SetUp() override {
        if (guardFinders() != 0) GTEST_SKIP() << "the guard of this process is installed: run each case alone (ctest does)";
    }
    void TearDown() override { stopAll(); }
};

TEST_F(SCRIPT_GUARD_TEST, StrategiesShareOneFinderAtTheHeadOfTheMetaPath) {
    for (const char* id : {"finder_1", "finder_2", "finder_3"}) loaded(id, kHelpers);
    EXPECT_EQ(guardFinders(), 1u);
    se::Strategon& strategy = *m_strategies.back();
    EXPECT_EQ(eval(strategy, "repr(sys.meta_path[0])"), "<_specfinder>");
    EXPECT_EQ(eval(strategy, "type(sys.meta_path[0]).__doc__"), "import finder");
    // Only the guard makes its objects: an empty one made by a script would hold nothing.
    EXPECT_EQ(eval(strategy, "call(type(sys.meta_path[0]))"), "TypeError: cannot create '_specfinder' instances");
}


// A white list names what a script imports itself: a module imported by an allowed module's body
// and a submodule of a package already loaded are not checked; a module the script imports is,
// wherever it lies and whatever it is.
TEST_F(SCRIPT_GUARD_TEST, TheCheckAppliesToWhatTheScriptImports) {
    const struct {
        const char* file;
        const char* name;
        const char* text;
        bool listed;
    } modules[] = {{"pkg/__init__.py", "pkg", "name = 'pkg'\n", true},
                   {"pkg/sub.py", "pkg.sub", "value = 1\n", false},
                   {"outer.py", "outer", "import inner\n", true},
                   {"inner.py", "inner", "value = 2\n", false},
                   {"changed.py", "changed", "value = 3\n", true}};
    std::filesystem::create_directories(m_modules.path("pkg"));
    std::string list;
    for (const auto& module : modules) {
        m_modules.write(module.file, module.text);
        if (module.listed) list += std::string(module.name) + " " + se::md5Hex(module.text) + "\n";
    }
    writeList("py_white_modules.txt", list);
    const std::string changed = m_modules.write("changed.py", "value = 666\n");

    utils::ScopedLogCapture log(se::engineLogger());
    auto strategy = loaded("depth_1", std::string(kHelpers) + "import pkg\n");
    EXPECT_EQ(eval(*strategy, "pkg.name"), "pkg");
    EXPECT_EQ(eval(*strategy, "attempt('pkg.sub')"), "imported");
    EXPECT_EQ(eval(*strategy, "attempt('outer')"), "imported");
    EXPECT_EQ(eval(*strategy, "sys.modules['inner'].value"), "2");
    const std::string changedRefusal = "module changed (" + changed + ") does not match its digest on the white list";
    EXPECT_EQ(eval(*strategy, "attempt('changed')"), changedRefusal);
    // inner was loaded by outer's body; the script's own import of a module off the list is refused.
    EXPECT_EQ(eval(*strategy, "attempt_fresh('inner')"), "module inner is not on the white list");
    const auto errors = log.matching("kolm module check error: ");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].level, utils::LOG_ERROR);
    EXPECT_EQ(errors[0].text, "kolm module check error: " + changedRefusal);
    EXPECT_EQ(log.matching("[strategon] kolmModuleCheck: pkg, python, " + m_modules.path("pkg/__init__.py")).size(), 1u);
    EXPECT_TRUE(log.matching("[strategon] kolmModuleCheck: pkg.sub,").empty());
    EXPECT_EQ(log.matching("[strategon] kolmModuleCheck: inner,").size(), 1u) << "only the script's own import";
    // Each refusal's text went with its exception.
    EXPECT_EQ(bareRefusal(), "operation not permitted");
}

// A standard-library package on a white list with its digest loads with everything behind it;
// what the list does not name is refused, frozen modules too; a digest that does not match refuses
// the package.
TEST_F(SCRIPT_GUARD_TEST, WhiteListOfAStandardPackage) {
    const std::string json = std::string(KD_TEST_PYTHON_HOME) + "/lib/python" + std::to_string(PY_MAJOR_VERSION) + "." +
                             std::to_string(PY_MINOR_VERSION) + "/json/__init__.py";
    std::string source;
    ASSERT_TRUE(utils::FileHelper::open(json, source)) << json;
    writeList("py_white_modules.txt", "json " + se::md5Hex(source) + "\n");
    auto strategy = loaded("json_1", kHelpers);
    EXPECT_EQ(eval(*strategy, "attempt_fresh('json')"), "imported");
    EXPECT_EQ(eval(*strategy, "sys.modules['json'].dumps({'a': [1, 2]})"), "{\"a\": [1, 2]}");
    EXPECT_EQ(eval(*strategy, "attempt_fresh('__hello__')"), "module __hello__ is not on the white list");
    EXPECT_EQ(eval(*strategy, "attempt_fresh('csv')"), "module csv is not on the white list");

    writeList("py_white_modules.txt", "json " + se::md5Hex(source + "#") + "\n");
    const std::string origin = eval(*strategy, "sys.modules['json'].__spec__.origin");
    EXPECT_EQ(eval(*strategy, "attempt_fresh('json')"),
              "module json (" + origin + ") does not match its digest on the white list");
}

// Built-in modules pass, frozen ones are checked by name, and the two exempt modules pass
// unchecked only from where the engine and the interpreter keep them.
TEST_F(SCRIPT_GUARD_TEST, WhatTheModuleCheckSees) {
    writeList("py_white_modules.txt", "plain " + se::md5Hex("x = 1\n") + "\n");
    m_modules.write("plain.py", "x = 1\n");
    std::filesystem::create_directories(m_modules.path("elsewhere/encodings"));
    m_modules.write("elsewhere/encodings/__init__.py", "");
    m_modules.write("elsewhere/_PyContextInfo.py", "");
    const std::string elsewhere = m_modules.path("elsewhere");

    utils::ScopedLogCapture log(se::engineLogger());
    auto strategy = loaded("kinds_1", kHelpers);  // the engine's own _PyContextInfo passed
    const std::string builtin =
        eval(*strategy, "next(n for n in sys.builtin_module_names if n not in sys.modules)");
    const struct {
        std::string expression;
        std::string result;
        std::string checked;  // the check's log line, or empty for none
    } cases[] = {
        {"attempt('plain')", "imported", "[strategon] kolmModuleCheck: plain, python, " + m_modules.path("plain.py")},
        {"attempt('" + builtin + "')", "imported", "[strategon] kolmModuleCheck: " + builtin + ", builtin, built-in"},
        {"attempt('__hello__')", "module __hello__ is not on the white list",
         "[strategon] kolmModuleCheck: __hello__, frozen, "},
        {"attempt('cmath')", "module cmath is not on the white list", "[strategon] kolmModuleCheck: cmath, extension, "},
        {"attempt_from('_PyContextInfo', '" + elsewhere + "')", "module _PyContextInfo is not on the white list",
         "[strategon] kolmModuleCheck: _PyContextInfo, python, " + elsewhere + "/_PyContextInfo.py"},
        {"attempt_from('encodings', '" + elsewhere + "')", "module encodings is not on the white list",
         "[strategon] kolmModuleCheck: encodings, python, " + elsewhere + "/encodings/__init__.py"},
        {"attempt_from('_PyContextInfo', '/nonexistent')", "imported", "[strategon] kolmModuleCheck: _PyContextInfo, "},
        {"attempt_from('encodings', '/nonexistent')", "imported", "[strategon] kolmModuleCheck: encodings, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        log.clear();
        EXPECT_EQ(eval(*strategy, c.expression), c.result);
        const auto lines = log.matching("kolmModuleCheck: ");
        if (c.checked.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front().text;
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text.rfind(c.checked, 0), 0u) << lines[0].text;
        }
    }
}

TEST_F(SCRIPT_GUARD_TEST, WithoutListsNothingIsChecked) {
    m_modules.write("plain.py", "x = 1\n");
    utils::ScopedLogCapture log(se::engineLogger());
    auto strategy = loaded("unlisted_1", kHelpers);
    EXPECT_EQ(eval(*strategy, "attempt('plain')"), "imported");
    EXPECT_EQ(eval(*strategy, "attempt('cmath')"), "imported");
    EXPECT_TRUE(log.matching("kolmModuleCheck").empty());
    EXPECT_EQ(log.matching("[strategon] module inject").size(), 1u);
}

// The module the check refused and its submodules leave the module table when the refusal fails
// the script's step; a script that merely raises a text like a refusal's purges nothing.
TEST_F(SCRIPT_GUARD_TEST, AFailedStepPurgesTheRefusedModule) {
    writeList("py_black_modules.txt", "refused_mod\n");
    m_modules.write("refused_mod.py", "");
    auto strategy = loaded("purge_1", std::string(kHelpers) + R"(
import types
for name in ('refused_mod.sub', 'refused_module_other'):
    sys.modules[name] = types.ModuleType(name)
def after_init(C):
    import refused_mod
)");
    EXPECT_EQ(onWork<int>([&] { return strategy->afterInit(); }), 1);
    ASSERT_EQ(m_host.messages().size(), 1u);
    EXPECT_EQ(m_host.messages()[0].second.rfind("PermissionError: module refused_mod is on the black list\n", 0), 0u)
        << m_host.messages()[0].second;
    EXPECT_EQ(eval(*strategy, "'refused_mod.sub' in sys.modules, 'refused_module_other' in sys.modules"),
              "(False, True)");
}

// A guard that cannot be put in place fails the load, with its reason; the next strategy's load
// installs it.
TEST_F(SCRIPT_GUARD_TEST, AGuardThatCannotBeInstalledFailsTheLoad) {
    onWork([] { py::module_::import("sys").attr("meta_path") = py::tuple(py::module_::import("sys").attr("meta_path")); });
    utils::ScopedLogCapture log(se::engineLogger());
    loaded("broken_1", "x = 1\n", -1);
    ASSERT_EQ(m_host.messages().size(), 1u);
    EXPECT_EQ(m_host.messages()[0], std::make_pair(23, std::string("the script guard cannot be installed: sys.meta_path is not a list")));
    const auto errors = log.matching("[strategon] module inject failed: sys.meta_path is not a list");
    ASSERT_EQ(errors.size(), 2u);  // at the construction and at the load
    EXPECT_EQ(errors[0].level, utils::LOG_ERROR);
    EXPECT_TRUE(se::StrategonTestAccess(*m_strategies.back()).finished());

    onWork([] { py::module_::import("sys").attr("meta_path") = py::list(py::module_::import("sys").attr("meta_path")); });
    loaded("broken_2", kHelpers);
    EXPECT_EQ(guardFinders(), 1u);
    EXPECT_EQ(eval(*m_strategies.back(), "repr(sys.meta_path[0])"), "<_specfinder>");
}

// The host's policy value and whether pandas was imported before the guard came.
struct PolicyCase {
    int value;
    bool importedFirst;
    int mode;
    const char* policyName;
};

void PrintTo(const PolicyCase& c, std::ostream* out) {
    *out << "policy " << c.value << (c.importedFirst ? ", pandas imported first" : "");
}

class SCRIPT_GUARD_POLICY_TEST : public ::testing::TestWithParam<PolicyCase>, protected GuardTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    static void TearDownTestSuite() { openScriptGuard(); }
    void SetUp() override {
        if (guardFinders() != 0) GTEST_SKIP() << "the guard of this process is installed: run each case alone (ctest does)";
    }
    void TearDown() override { stopAll(); }
};

TEST_P(SCRIPT_GUARD_POLICY_TEST, ReadCsvIsBlockedUnlessAllIsAllowed) {
    const PolicyCase& c = GetParam();
    std::filesystem::create_directories(m_modules.path("pandas"));
    m_modules.write("pandas/__init__.py", kPandasFixture);
    if (c.importedFirst) {
        onWork([&] {
            py::module_::import("sys").attr("path").attr("append")(m_modules.path());
            py::module_::import("pandas");
        });
    }
    setFileIOPolicy(c.value);
    utils::ScopedLogCapture log(se::engineLogger());
    auto strategy = loaded("policy_1", std::string(kHelpers) + "import pandas\n");
    EXPECT_EQ(se::StrategonTestAccess(*strategy).fileIOPolicy(), c.policyName);
    EXPECT_EQ(log.matching("[strategon] file I/O hook, mode:" + std::to_string(c.mode)).size(), 1u);
    const auto warnings = log.matching("[strategon] unknown file I/O policy " + std::to_string(c.value) +
                                       ", file I/O is forbidden (mode 1)");
    EXPECT_EQ(warnings.size(), c.value == 0 || c.value == 7 ? 1u : 0u);
    if (!warnings.empty()) {
        EXPECT_EQ(warnings[0].level, utils::LOG_WARN);
    }

    if (c.mode == 3) {
        EXPECT_EQ(eval(*strategy, "pandas.read_csv is pandas._real_read_csv"), "True");
        EXPECT_EQ(eval(*strategy, "call(pandas.read_csv, 'a.csv')"), "rows of a.csv");
        return;
    }
    EXPECT_EQ(eval(*strategy, "call(pandas.read_csv, 'a.csv')"), "PermissionError: calling pandas.read_csv not allowed");
    EXPECT_EQ(eval(*strategy, "pandas.read_csv.__wrapped__ is pandas._real_read_csv"), "True");
    EXPECT_EQ(eval(*strategy, "pandas.read_csv.__qualname__, pandas.read_csv.__name__"), "('pandas.read_csv', 'read_csv')");
    EXPECT_EQ(log.matching("[strategon] function call, pandas.read_csv").size(), 1u);
    EXPECT_EQ(bareRefusal(), "operation not permitted");
}

const PolicyCase kPolicyCases[] = {
    {1, false, 1, "kolm_forbid_all"}, {1, true, 1, "kolm_forbid_all"},  {2, false, 2, "kolm_allow_write"},
    {2, true, 2, "kolm_allow_write"}, {3, false, 3, "kolm_allow_all"},  {3, true, 3, "kolm_allow_all"},
    {0, false, 1, "kolm_forbid_all"}, {7, true, 1, "kolm_forbid_all"},
};

INSTANTIATE_TEST_SUITE_P(Values, SCRIPT_GUARD_POLICY_TEST, ::testing::ValuesIn(kPolicyCases),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) {
                             return "Value" + std::to_string(info.param.value) +
                                    (info.param.importedFirst ? "ImportedFirst" : "ImportedByTheScript");
                         });

}  // namespace
