/*
 * Checks how the [net] section of a configuration text becomes a NetSettings value. The text goes
 * through utils::Configuration into readNetSettings, and the fields are compared with literals or
 * with a default-constructed NetSettings, so the fallback tests hold whatever the defaults are.
 */
#include "net/NetSettings.h"

#include "utils/Configuration.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

namespace net {
namespace {

NetSettings settingsOf(const std::string& text) { return readNetSettings(utils::Configuration(text, false)); }

TEST(NetSettingsTest, ReadsEveryKeyOfTheSection) {
    const NetSettings settings =
        settingsOf("[net]\nthreads=3\nmax_frame_bytes=1024\nidle_seconds=0\nsend_queue_bytes=4096\n");
    EXPECT_EQ(settings.m_nThreads, 3);
    EXPECT_EQ(settings.m_nMaxFrameBytes, 1024u);
    // Zero is a valid idle time, unlike the -1 of the next test.
    EXPECT_EQ(settings.m_nIdleMs, 0);
    EXPECT_EQ(settings.m_nSendQueueBytes, 4096u);
}

TEST(NetSettingsTest, BadValuesKeepTheDefaultWithAWarning) {
    const NetSettings defaults;
    struct Case {
        const char* text;
        const char* key;
    };
    // The last row needs more than 32 bits: 99999999999 is above 4294967295.
    const Case cases[] = {
        {"[net]\nthreads=0\n", "threads"},
        {"[net]\nthreads=many\n", "threads"},
        {"[net]\nmax_frame_bytes=4\n", "max_frame_bytes"},
        {"[net]\nidle_seconds=-1\n", "idle_seconds"},
        {"[net]\nsend_queue_bytes=99999999999\n", "send_queue_bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        utils::ScopedLogCapture capture;
        const NetSettings settings = settingsOf(c.text);
        // All four fields are compared in each row, so a bad value for one key must leave the
        // others alone too.
        EXPECT_EQ(settings.m_nThreads, defaults.m_nThreads);
        EXPECT_EQ(settings.m_nMaxFrameBytes, defaults.m_nMaxFrameBytes);
        EXPECT_EQ(settings.m_nIdleMs, defaults.m_nIdleMs);
        EXPECT_EQ(settings.m_nSendQueueBytes, defaults.m_nSendQueueBytes);
        EXPECT_EQ(capture.matching(std::string("[net] ") + c.key).size(), 1u);
    }
}

TEST(NetSettingsTest, AbsentKeysAndOtherSectionsGiveTheDefaults) {
    const NetSettings settings = settingsOf("[other]\nthreads=9\n");
    EXPECT_EQ(settings.m_nThreads, NetSettings().m_nThreads);
    EXPECT_EQ(settings.m_nIdleMs, NetSettings().m_nIdleMs);
}

}  // namespace
}  // namespace net
