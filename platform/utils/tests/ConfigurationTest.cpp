/*
 * Loads, edits, saves and reloads small ini files, comparing the raw file text as well as the
 * values read. Edits stay in memory until save() writes them to the file the object is tied to,
 * and comments, blank lines and untouched keys must come through unchanged. A failed load or parse
 * must leave the earlier contents in force. The tests that touch the disk work in a temporary
 * folder of the fixture, while the others feed text straight to the constructor or to parse().
 */
#include "utils/Configuration.h"
#include "utils/FileHelper.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Comments, a blank line and spaces around one "=" are here to show what a save preserves and what
// it rewrites.
const char kBrokerIni[] =
    "; ports of the gateway programs\n"
    "[tradegate]\n"
    "port = 0\n"
    "\n"
    "[broker]\n"
    "# written back by the relay\n"
    "port=58610\n";

// Reads the bytes without Configuration, so a mistake shared by its load and save cannot hide.
std::string fileText(const std::string& path) {
    std::string text;
    EXPECT_TRUE(utils::FileHelper::open(path, text));
    return text;
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class ConfigurationTest : public ::testing::Test {
protected:
    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = m_folder.path(name);
        EXPECT_TRUE(utils::FileHelper::write(path, text));
        return path;
    }
    TempFolder m_folder;
};

TEST_F(ConfigurationTest, WriteSaveLoadRoundTripKeepsTheRestOfTheFile) {
    const std::string path = writeFile("broker.ini", kBrokerIni);
    // The first argument is the text to start from, and the second tells whether save() may write.
    utils::Configuration config("", true);
    ASSERT_TRUE(config.load(path).isSuccess());
    EXPECT_EQ(config.readInt("tradegate", "port", -1), 0);
    config.write("tradegate", "port", 50001);
    // The new key lands right after the last key of [tradegate], ahead of the blank line that
    // separates it from [broker].
    config.write("tradegate", "threads", 5);   // a new key joins its section
    config.write("relay", "switch", 1);        // a new section goes at the end
    ASSERT_TRUE(config.save().isSuccess());

    // The rewritten line loses its spaces, "port = 0" becoming "port=50001", while lines that were
    // not written keep their form.
    EXPECT_EQ(fileText(path),
              "; ports of the gateway programs\n"
              "[tradegate]\n"
              "port=50001\n"
              "threads=5\n"
              "\n"
              "[broker]\n"
              "# written back by the relay\n"
              "port=58610\n"
              "[relay]\n"
              "switch=1\n");

    // A fresh object has no edits in memory, so these values can come only from the saved file.
    utils::Configuration again("", true);
    ASSERT_TRUE(again.load(path).isSuccess());
    EXPECT_EQ(again.readInt("tradegate", "port", 0), 50001);
    EXPECT_EQ(again.readInt("broker", "port", 0), 58610);
    EXPECT_EQ(again.readInt("relay", "switch", 0), 1);
    EXPECT_EQ(m_folder.entryCount(), 1u);  // the temporary file of the save is gone
}

// A key of the section "" goes in front of the first line; the file's byte-order mark must stay
// at the very start, or the next load reads the old first line as not of the dialect.
TEST_F(ConfigurationTest, KeysBeforeAnySectionKeepTheByteOrderMarkFirst) {
    const std::string path = writeFile("bom.ini", "\xEF\xBB\xBF[broker]\nport=58610\n");
    utils::Configuration config("", true);
    ASSERT_TRUE(config.load(path).isSuccess());
    config.write("", "top", 1);
    ASSERT_TRUE(config.save().isSuccess());
    EXPECT_EQ(fileText(path), "\xEF\xBB\xBFtop=1\n[broker]\nport=58610\n");
    config.write("", "top", 2);  // rewriting the first line keeps the mark too
    ASSERT_TRUE(config.save().isSuccess());
    EXPECT_EQ(fileText(path), "\xEF\xBB\xBFtop=2\n[broker]\nport=58610\n");

    utils::Configuration again("", true);
    const utils::KDError error = again.load(path);
    ASSERT_TRUE(error.isSuccess()) << error.errorMsg();
    EXPECT_EQ(again.readInt("", "top", 0), 2);
    EXPECT_EQ(again.readInt("broker", "port", 0), 58610);
}

TEST_F(ConfigurationTest, MissingFileIsAnErrorAndSaveCreatesIt) {
    const std::string path = m_folder.path("broker.ini");
    utils::Configuration config("", true);
    // Though the load fails, the object keeps the path: the save below creates the file there. A
    // file with bad text is treated differently and does not become the target of a save.
    const utils::KDError error = config.load(path);
    EXPECT_EQ(error.errorID(), utils::CONFIG_UNREADABLE);
    EXPECT_NE(error.errorMsg().find(path), std::string::npos);
    EXPECT_EQ(config.read("broker", "port"), "");
    EXPECT_EQ(config.readInt("broker", "port", 7), 7);

    config.write("broker", "port", 58610);
    ASSERT_TRUE(config.save().isSuccess());
    EXPECT_EQ(fileText(path), "[broker]\nport=58610\n");
}

TEST_F(ConfigurationTest, UnparsableFileChangesNothing) {
    const std::string good = writeFile("good.ini", "[a]\nx=1\n");
    const std::string bad = writeFile("bad.ini", "[a]\nx=1\nthis line has no equals sign\n");
    utils::Configuration config("", true);
    ASSERT_TRUE(config.load(good).isSuccess());

    const utils::KDError error = config.load(bad);
    EXPECT_EQ(error.errorID(), utils::CONFIG_BAD_TEXT);
    // The message has to name the faulty line, counted from 1.
    EXPECT_NE(error.errorMsg().find("line 3"), std::string::npos) << error.errorMsg();
    EXPECT_EQ(config.readInt("a", "x", 0), 1);  // still the good file's contents

    // Both the contents and the save target must still belong to good.ini. If the failed load had
    // switched the path, this save would overwrite bad.ini.
    config.write("a", "x", 2);
    ASSERT_TRUE(config.save().isSuccess());       // ... written to the good file
    EXPECT_EQ(fileText(good), "[a]\nx=2\n");
    EXPECT_EQ(fileText(bad), "[a]\nx=1\nthis line has no equals sign\n");
}

TEST_F(ConfigurationTest, SaveRefusals) {
    utils::Configuration nothingLoaded("", true);
    // Without a load there is no path to write to.
    EXPECT_EQ(nothingLoaded.save().errorID(), utils::CONFIG_NO_FILE);

    const std::string path = writeFile("a.ini", "[a]\nx=1\n");
    utils::Configuration readOnly("", false);
    ASSERT_TRUE(readOnly.load(path).isSuccess());
    // Writing to a read-only configuration is not itself an error; the refusal comes from save(),
    // and the file keeps x=1.
    readOnly.write("a", "x", 2);
    EXPECT_EQ(readOnly.save().errorID(), utils::CONFIG_READ_ONLY);
    EXPECT_EQ(fileText(path), "[a]\nx=1\n");

    utils::Configuration intoMissingFolder("", true);
    // The result is ignored because this load must fail; it serves to set the path. Saving does
    // not create the missing folders, so it reports a failed write.
    intoMissingFolder.load(m_folder.path("no/such/a.ini"));
    intoMissingFolder.write("a", "x", 1);
    EXPECT_EQ(intoMissingFolder.save().errorID(), utils::CONFIG_WRITE_FAILED);
}

TEST(Configuration, Dialect) {
    utils::Configuration config("", true);
    // Covers both line endings, blanks around names and values, and a section opened twice. The
    // second [net] continues the first, so its dup goes from 1 to 2, while the dup of [other]
    // stays separate.
    ASSERT_TRUE(config.parse("\xEF\xBB\xBF" "top = before any section\r\n"
                             "; comment\n"
                             "  # another comment\n"
                             "[ net ]\n"
                             "  host =  127.0.0.1  \r\n"
                             "url=a=b\n"
                             "Host=upper\n"
                             "empty=\n"
                             "dup=1\n"
                             "[other]\n"
                             "dup=3\n"
                             "[net]\n"
                             "dup=2\n"));
    // A key with an empty value and a key that does not exist both read as "", so read() alone
    // cannot tell them apart.
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"", "top", "before any section"},  // a byte-order mark is not part of the key
        {"net", "host", "127.0.0.1"},
        {"net", "Host", "upper"},           // case matters
        {"net", "url", "a=b"},              // the value is the rest of the line
        {"net", "empty", ""},
        {"net", "dup", "2"},                // the last occurrence counts
        {"other", "dup", "3"},
        {"net", "missing", ""},
        {"missing", "host", ""},
        {"NET", "host", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(config.read(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(Configuration, ParseFailureKeepsContents) {
    utils::Configuration config("[a]\nx=1\n", true);
    EXPECT_EQ(config.readInt("a", "x", 0), 1);
    // The last text is the telling one: x=2 is well formed and comes before the broken header, yet
    // x must still read 1. Parsed values may therefore replace the old ones only once the whole
    // text has been accepted.
    for (const char* bad : {"[a\nx=1\n", "x\n", "=1\n", "[a]\nx=2\n[b\n"}) {
        EXPECT_FALSE(config.parse(bad)) << bad;
        EXPECT_EQ(config.readInt("a", "x", 0), 1) << bad;
    }
    // Empty text is valid and replaces the contents with nothing, unlike the failures above.
    EXPECT_TRUE(config.parse(""));
    EXPECT_EQ(config.read("a", "x"), "");

    // The constructor has no result to return, so unparsable text just leaves nothing to read.
    utils::Configuration fromBadText("no equals", true);
    EXPECT_EQ(fromBadText.read("", "no equals"), "");
}

TEST(Configuration, ReadIntTakesOnlyWholeNumbers) {
    utils::Configuration config("[n]\na=42\nb=-5\nc=12x\nd=abc\ne=99999999999\nf=+7\ng=\n", true);
    const struct {
        const char* key;
        int value;
    } cases[] = {{"a", 42}, {"b", -5}, {"c", -1}, {"d", -1}, {"e", -1}, {"f", 7}, {"g", -1}, {"none", -1}};
    // The default, -1, marks a rejected text: trailing letters, no digits, an empty value, or
    // 99999999999, which exceeds the int maximum of 2147483647. A sign is accepted, so -5 and +7
    // are read.
    for (const auto& c : cases) EXPECT_EQ(config.readInt("n", c.key, -1), c.value) << c.key;
}

// Written back and read again, a key of the section "" must still lie before the first header.
TEST_F(ConfigurationTest, WriteIntoTheNamelessSectionGoesBeforeTheFirstHeader) {
    const std::string path = writeFile("a.ini", "; head\n[a]\nx=1\n");
    utils::Configuration config("", true);
    ASSERT_TRUE(config.load(path).isSuccess());
    config.write("", "top", 3);
    ASSERT_TRUE(config.save().isSuccess());
    // The key goes even above the leading comment.
    EXPECT_EQ(fileText(path), "top=3\n; head\n[a]\nx=1\n");
    utils::Configuration again("", true);
    ASSERT_TRUE(again.load(path).isSuccess());
    EXPECT_EQ(again.readInt("", "top", 0), 3);
    // Had the key been appended at the end of the file, it would have been read back as part of
    // [a].
    EXPECT_EQ(again.read("a", "top"), "");
}

}  // namespace
