#pragma once
// The base functions of scripts: writeLog(level, text) writes the text unchanged as a line of
// g_KDStdLogger at the level, given as one of the values below. Any other level raises a Lua
// error and writes nothing.
struct lua_State;

namespace scriptglue {

// The log levels scripts pass to writeLog.
enum ELuaLogLevel : int {
    LLV_DEBUG = 1,
    LLV_INFO = 2,
    LLV_WARN = 3,
    LLV_ERROR = 4,
    LLV_FATAL = 5,
};

// Registers the functions as globals on the state, which must have luabind opened. Always true.
bool initBase(lua_State* state);

}  // namespace scriptglue
