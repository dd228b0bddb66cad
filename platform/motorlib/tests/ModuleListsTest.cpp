/*
 * Checks the MD5 helper, the reading of the white and black module lists, and the verdict and
 * error text that a module gets from them. The list cases work on real files: the fixture builds a
 * temporary tree and moves the process into it, and each case writes the lists it needs before
 * asking.
 */
#include "motorlib/ModuleLists.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

// A configuration tree of its own: the lists are read from "../config/" of the working folder,
// which is "bin/" of the tree while a case runs.
class ModuleListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_tree.path("bin"));
        std::filesystem::create_directories(m_tree.path("config"));
        // The old folder has to be saved before the switch, since TearDown returns to it.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_tree.path("bin"));
    }
    // The working folder belongs to the whole process, so it is put back for later tests, and
    // before m_tree is destroyed.
    void TearDown() override { std::filesystem::current_path(m_previous); }

    void writeList(const char* file, const std::string& text) { m_tree.write(std::string("config/") + file, text); }
    std::string module(const std::string& name, const std::string& text) { return m_tree.write(name, text); }

    TempFolder m_tree;
    std::filesystem::path m_previous;
};

TEST(Md5Hex, KnownDigests) {
    EXPECT_EQ(se::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(se::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The explicit length keeps the zero byte: built from the bare literal, the string would end
    // at "a".
    EXPECT_EQ(se::md5Hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

TEST_F(ModuleListsTest, WithoutListsEveryModulePasses) {
    std::map<std::string, std::string> modules;
    EXPECT_FALSE(se::getPyWhiteModules(modules));
    EXPECT_FALSE(se::getPyBlackModules(modules));
    std::string error;
    // The origin does not exist, yet the module passes: with neither list there is nothing to
    // compare the file with.
    EXPECT_TRUE(se::checkModuleMD5("anything", "/no/such/file.py", error));
    EXPECT_EQ(error, "");
}

TEST_F(ModuleListsTest, ListsReadNamesAndDigestsSkippingCommentsAndBlankLines) {
    // Covers a comment, an empty line, leading and repeated spaces, an upper-case digest that
    // comes back in lower case, and a name without digest, which maps to an empty string.
    writeList("py_white_modules.txt", "# allowed modules\n\n  pkg   0123ABCDEF0123456789ABCDEF012345\npkg.sub\n");
    std::map<std::string, std::string> modules;
    ASSERT_TRUE(se::getPyWhiteModules(modules));
    EXPECT_EQ(modules, (std::map<std::string, std::string>{{"pkg", "0123abcdef0123456789abcdef012345"}, {"pkg.sub", ""}}));
}

TEST_F(ModuleListsTest, ChecksAgainstTheLists) {
    const std::string good = module("good.py", "x = 1\n");
    const std::string goodDigest = se::md5Hex("x = 1\n");
    // Only the path is made, no file, so a check that needs the contents fails.
    const std::string missing = m_tree.path("missing.py");
    struct Case {
        const char* what;
        // nullopt means that the list file is absent, which differs from a list that lacks the
        // name.
        std::optional<std::string> white;
        std::optional<std::string> black;
        std::string name;
        std::string origin;
        bool allowed;
        std::string error;
    };
    // A digest narrows an entry to one file content. On the white list a mismatch refuses the
    // module; on the black list it lets the module through. An entry by name alone needs no file,
    // so "listed by name" passes with the missing origin. The last case shows that passing the
    // white list does not spare a module from the black one.
    const Case cases[] = {
        {"listed with its digest", "good " + goodDigest + "\n", std::nullopt, "good", good, true, ""},
        {"listed by name", "good\n", std::nullopt, "good", missing, true, ""},
        {"not listed", "other\n", std::nullopt, "good", good, false, "module good is not on the white list"},
        {"changed file", "good " + se::md5Hex("x = 2\n") + "\n", std::nullopt, "good", good, false,
         "module good (" + good + ") does not match its digest on the white list"},
        {"unreadable file", "good " + goodDigest + "\n", std::nullopt, "good", missing, false,
         "module good: cannot read " + missing},
        {"black by name", std::nullopt, "good\n", "good", good, false, "module good is on the black list"},
        {"black by its digest", std::nullopt, "good " + goodDigest + "\n", "good", good, false,
         "module good is on the black list"},
        {"black digest of another file", std::nullopt, "good " + se::md5Hex("bad") + "\n", "good", good, true, ""},
        {"not black", std::nullopt, "other\n", "good", good, true, ""},
        {"white, then black", "good\n", "good\n", "good", good, false, "module good is on the black list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lists of the previous case would still apply otherwise; removing a file that is not
        // there is no error.
        std::filesystem::remove(m_tree.path("config/py_white_modules.txt"));
        std::filesystem::remove(m_tree.path("config/py_black_modules.txt"));
        if (c.white) writeList("py_white_modules.txt", *c.white);
        if (c.black) writeList("py_black_modules.txt", *c.black);
        std::string error;
        EXPECT_EQ(se::checkModuleMD5(c.name, c.origin, error), c.allowed);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
