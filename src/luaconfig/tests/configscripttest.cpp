// The shipped "../config/config.lua" answers what the gateway programs ask it, in text that their
// INI reader takes.
#include "luaconfig.h"

#include "utils/Configuration.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Capturing starts before the script is loaded, since members are built in declaration order and
// init runs in the constructor body. A load error therefore shows up in m_capture too, and the
// line counts in the tests cover the load as well as the questions.
class ConfigScriptTest : public ::testing::Test {
protected:
    ConfigScriptTest() : m_capture(g_KDStdLogger) { m_config.init("../config/config.lua"); }

    utils::ScopedLogCapture m_capture;
    luabase::LuaConfig m_config;
};

TEST_F(ConfigScriptTest, EngineSettingsOfBothPrograms) {
    for (const char* function : {"getTradeGate", "getOrderRelay"}) {
        SCOPED_TRACE(function);
        utils::Configuration settings("", true);
        ASSERT_TRUE(settings.parse(m_config.getConfig(function)));
        // The fallback 0 makes a missing key fail, because the check demands more than 0.
        EXPECT_GT(settings.readInt("net", "threads", 0), 0);
    }
    EXPECT_TRUE(m_capture.lines().empty());
}

TEST_F(ConfigScriptTest, LoaderAndModuleSettingsOfTheSampleBroker) {
    const std::string key = "1_7_9999";
    utils::Configuration loader("", true);
    ASSERT_TRUE(loader.parse(m_config.getConfig("getBrokerConfig", key)));
    EXPECT_FALSE(loader.read("broker", "module_path").empty());
    // The fallback -1 tells a missing key from a configured 0.
    EXPECT_EQ(loader.readInt("broker", "gbk_2_utf8", -1), 0);
    const std::string list = loader.read("modules", "broker_modules_list");
    ASSERT_NE(list.find('_'), std::string::npos);  // library name, "_", suffix
    // The whole list text serves as the section name here, so this lookup fits a list of one
    // module.
    const std::string confFile = loader.read(list, "conf_file");
    ASSERT_FALSE(confFile.empty());

    utils::Configuration module("", true);
    ASSERT_TRUE(module.parse(m_config.getConfig("getBrokerModuleConfig", confFile, key)));
    EXPECT_FALSE(module.read("connection", "front_address").empty());
    EXPECT_EQ(m_capture.lines().size(), 1u);  // the DEBUG line of the module settings only
}

TEST_F(ConfigScriptTest, UnknownBrokerGetsNoModule) {
    utils::Configuration loader("", true);
    loader.parse(m_config.getConfig("getBrokerConfig", "1_7_1"));
    EXPECT_EQ(loader.read("broker", "module_path"), "");
    EXPECT_EQ(loader.read("modules", "broker_modules_list"), "");

    // An empty string is still a text, so the reader itself reports no error for it. The line
    // matched below comes from the script.
    EXPECT_EQ(m_config.getConfig("getBrokerModuleConfig", "demobroker_futures.ini", "1_7_1"), "");
    EXPECT_EQ(m_capture.matching("no module settings").size(), 1u);
}

}  // namespace
