/*
 * Exercises the file helper against real files in a temporary folder: whole-file write, whole-file
 * read and path resolution. The fixture turns bare names into paths in that folder and counts its
 * entries, which is how a test notices a temporary file left by a write. Failure cases check the
 * return value together with the text and folder, both of which must stay as they were.
 */
#include "utils/FileHelper.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileHelperTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_folder.path(name); }
    size_t entries() const { return m_folder.entryCount(); }

    TempFolder m_folder;
};

TEST_F(FileHelperTest, WriteThenOpenKeepsEveryByte) {
    const std::string content("line 1\r\nline 2\0\xFF end", 20);
    ASSERT_TRUE(utils::FileHelper::write(path("a.txt"), content));
    std::string read;
    ASSERT_TRUE(utils::FileHelper::open(path("a.txt"), read));
    EXPECT_EQ(read, content);
    EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(FileHelperTest, WriteReplacesAndKeepsPermissions) {
    ASSERT_TRUE(utils::FileHelper::write(path("a.txt"), "a much longer first content"));
    ASSERT_EQ(chmod(path("a.txt").c_str(), 0640), 0);
    ASSERT_TRUE(utils::FileHelper::write(path("a.txt"), "short"));
    std::string read;
    ASSERT_TRUE(utils::FileHelper::open(path("a.txt"), read));
    EXPECT_EQ(read, "short");
    struct stat st {};
    ASSERT_EQ(stat(path("a.txt").c_str(), &st), 0);
    // The mask drops the file type bits, so a regular file's 0100640 compares as 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileHelperTest, EmptyFileReadsAsEmptyText) {
    ASSERT_TRUE(utils::FileHelper::write(path("empty"), ""));
    std::string read = "stale";
    ASSERT_TRUE(utils::FileHelper::open(path("empty"), read));
    EXPECT_EQ(read, "");
}

TEST_F(FileHelperTest, FailuresLeaveEverythingAsItWas) {
    std::string content = "unchanged";
    EXPECT_FALSE(utils::FileHelper::open(path("missing.txt"), content));
    EXPECT_EQ(content, "unchanged");
    EXPECT_FALSE(utils::FileHelper::write(path("no/such/folder/a.txt"), "x"));
    fs::create_directory(path("sub"));
    EXPECT_FALSE(utils::FileHelper::write(path("sub"), "x"));  // a folder is not replaced
    EXPECT_TRUE(fs::is_directory(path("sub")));
    EXPECT_FALSE(utils::FileHelper::open(path("sub"), content));  // a folder opens but cannot be read
    EXPECT_EQ(content, "unchanged");
    // The one entry is "sub": neither failed write left anything behind.
    EXPECT_EQ(entries(), 1u);
}

// A missing file behind a symbolic link and a "..": the folders are resolved, the name is kept.
TEST_F(FileHelperTest, ResolvedPathFollowsLinksOfTheFoldersThatExist) {
    fs::create_directories(path("real/sub"));
    fs::create_directory_symlink(path("real"), path("link"));
    // canonical() needs an existing path, so it is applied to the folder and the missing file's
    // name is appended afterwards. It also resolves links above the temporary folder itself.
    const std::string expected = (fs::canonical(path("real")) / "a.txt").string();
    for (const char* name : {"link/a.txt", "real/sub/../a.txt", "link/sub/../a.txt"})
        EXPECT_EQ(utils::FileHelper::resolvedPath(path(name)), expected) << name;
}

}  // namespace
