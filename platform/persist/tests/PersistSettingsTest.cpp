/*
 * Checks how persistence settings are read from an ini file: values in the `[persist]` section
 * win, and anything absent or unusable falls back to the default-constructed settings. The first
 * test feeds its own temporary files to the reader, while the second calls it without a path and
 * so depends on the working directory.
 */
#include "persist/PersistSettings.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(PersistSettings, FileValuesOrDefaults) {
    TempFolder folder;
    // Expected fallbacks come from this object, so the table follows a change of defaults; the
    // literal path checked for the absent file does not.
    const persist::PersistSettings defaults;
    const struct {
        const char* why;
        std::string text;
        std::string path;
        int busyMs;
        int retryMs;
    } cases[] = {
        {"all set", "[persist]\ndatabase=/data/x.db\nbusy_timeout_ms=50\nretry_ms=0\n", "/data/x.db", 50, 0},
        {"other section", "[net]\ndatabase=/data/x.db\n", defaults.m_strDatabasePath, defaults.m_nBusyTimeoutMs,
         defaults.m_nRetryMs},
        {"empty path and bad numbers", "[persist]\ndatabase=\nbusy_timeout_ms=-1\nretry_ms=soon\n",
         defaults.m_strDatabasePath, defaults.m_nBusyTimeoutMs, defaults.m_nRetryMs},
    };
    // Zero and negative differ: `retry_ms=0` is kept as 0, whereas `busy_timeout_ms=-1` and the
    // non-numeric `retry_ms=soon` both give the defaults.
    for (const auto& c : cases) {
        const persist::PersistSettings read = persist::readPersistSettings(folder.write("persist.ini", c.text));
        EXPECT_EQ(read.m_strDatabasePath, c.path) << c.why;
        EXPECT_EQ(read.m_nBusyTimeoutMs, c.busyMs) << c.why;
        EXPECT_EQ(read.m_nRetryMs, c.retryMs) << c.why;
    }
    // No case writes `none.ini`, so this covers a missing file rather than an empty section.
    const persist::PersistSettings absent = persist::readPersistSettings(folder.path("none.ini"));
    EXPECT_EQ(absent.m_strDatabasePath, "../users/persist.db");
}

TEST(PersistSettings, TheShippedFileNamesTheDatabaseUnderTheRuntimeTree) {
    // Tests run from the runtime tree's bin folder, where the programs run.
    const persist::PersistSettings read = persist::readPersistSettings();
    EXPECT_EQ(read.m_strDatabasePath, "../users/persist.db");
    // Any positive timeout passes, so the shipped value can be tuned without changing this test.
    EXPECT_GT(read.m_nBusyTimeoutMs, 0);
}

}  // namespace
