/*
 * Gives scripts writeLog, which turns a script level into a logger level and hands the text on.
 */
#include "scriptglue/BaseGlue.h"

#include "utils/Log.h"

#include <luabind/luabind.hpp>

#include <stdexcept>
#include <string>

namespace scriptglue {
namespace {

constexpr int kLog4cxxFatal = 50000;

int logLevelOf(int scriptLevel) {
    switch (scriptLevel) {
        case LLV_DEBUG: return utils::LOG_DEBUG;
        case LLV_INFO: return utils::LOG_INFO;
        case LLV_WARN: return utils::LOG_WARN;
        case LLV_ERROR: return utils::LOG_ERROR;
        case LLV_FATAL: return kLog4cxxFatal;
    }
    // luabind turns the exception into a Lua error, which the script can catch with pcall.
    throw std::invalid_argument("writeLog: unknown log level " + std::to_string(scriptLevel));
}

void writeLog(int level, const std::string& text) {
    const int logLevel = logLevelOf(level);
    // The level is mapped before this test, so an unknown one raises even when logging is switched
    // off.
    if (utils::isEnabled(g_KDStdLogger, logLevel)) utils::writeLog(g_KDStdLogger, logLevel, text);
}

}  // namespace

bool initBase(lua_State* state) {
    luabind::module(state)[luabind::def("writeLog", &writeLog)];
    return true;
}

}  // namespace scriptglue
