#include "setbook/ConfigMiniCollector.h"

#include "TempFolder.h"

#include "utils/Configuration.h"
#include "utils/Hash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kdservice {
namespace {

// The switch after loading a settings text: only a whole non-zero number of [task] turns it on.
TEST(ConfigMiniCollector, TheFakeOrderSwitchFollowsTheTaskSection) {
    struct Case {
        const char* text;
        bool on;
    };
    const Case cases[] = {
        {"[task]\nfakeOrderStopTask=1\n", true},
        {"[task]\nfakeOrderStopTask = 2\n", true},
        {"[task]\nfakeOrderStopTask=0\n", false},
        {"[task]\nfakeOrderStopTask=yes\n", false},  // not a number: the default
        {"[other]\nfakeOrderStopTask=1\n", false},   // another section
        {"; nothing\n", false},
    };
    TempFolder folder;
    auto* collector = ConfigMiniCollector::instance();
    for (const auto& c : cases) {
        ASSERT_TRUE(collector->load(folder.write("setbook.ini", c.text)).isSuccess()) << c.text;
        EXPECT_EQ(c.on, collector->isFakeOrderStopTask()) << c.text;
    }
    collector->load(ConfigMiniCollector::DEFAULT_FILE);
}

TEST(ConfigMiniCollector, AMissingFileTurnsTheSwitchOffAndABrokenOneKeepsIt) {
    TempFolder folder;
    auto* collector = ConfigMiniCollector::instance();
    ASSERT_TRUE(collector->load(folder.write("on.ini", "[task]\nfakeOrderStopTask=1\n")).isSuccess());
    const auto broken = collector->load(folder.write("broken.ini", "[task]\nno equals sign here\n"));
    EXPECT_EQ(utils::CONFIG_BAD_TEXT, broken.errorID());
    EXPECT_TRUE(collector->isFakeOrderStopTask()) << "a file that does not parse changes nothing";
    EXPECT_TRUE(collector->load(folder.path("absent.ini")).isSuccess());
    EXPECT_FALSE(collector->isFakeOrderStopTask());
    collector->load(ConfigMiniCollector::DEFAULT_FILE);
}

// The shipped settings leave the switch off.
TEST(ConfigMiniCollector, TheRuntimeSettingsLeaveTheSwitchOff) {
    auto* collector = ConfigMiniCollector::instance();
    ASSERT_TRUE(collector->load(ConfigMiniCollector::DEFAULT_FILE).isSuccess());
    EXPECT_TRUE(std::filesystem::exists(ConfigMiniCollector::DEFAULT_FILE));
    EXPECT_FALSE(collector->isFakeOrderStopTask());
}

// The tests run from the runtime tree's bin folder: the hash names its parent, the runtime folder.
TEST(ConfigMiniCollector, ThePathHashIsThatOfTheRuntimeFolder) {
    const std::string runtime = std::filesystem::canonical("..").string();
    EXPECT_EQ(std::to_string(utils::hash(runtime)), ConfigMiniCollector::instance()->getLocalDiskPathHash());
}

}  // namespace
}  // namespace kdservice
