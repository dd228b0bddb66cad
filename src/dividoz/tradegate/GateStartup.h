#pragma once
// The start-up steps both gateway programs share, each in the order the programs call them.
#include <boost/shared_ptr.hpp>

#include <string>

namespace net {
class RPCEngine;
}

namespace luabase {
class LuaConfig;
}

namespace utils {
class Configuration;
}

namespace broker {

// Logging from "../config/log4cxx.properties", with the file appender "file" writing to
// "../logs/<program>.log" instead, so programs running side by side keep their own logs.
void initGateLogging(const std::string& program);

// The RPC engine's settings: the INI text that the function of "../config/config.lua" answers
// (empty, with the reader's ERROR line, when the file or the function is missing), parsed.
boost::shared_ptr<utils::Configuration> readEngineSettings(luabase::LuaConfig& script, const std::string& function);

// The six banner lines (INFO, g_KDStdLogger): an empty line, a row of stars, the title, the
// build time stamp between stars, a row of stars, an empty line.
void logBanner(const std::string& title, const char* buildStamp);

}  // namespace broker
