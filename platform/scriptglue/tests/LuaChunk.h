#pragma once
// For tests: runs Lua text on a state and reports how it ended.
#include <lua.hpp>

#include <string>

// Runs the chunk; "" when it ran to its end, otherwise the error text it raised.
inline std::string runChunk(lua_State* state, const std::string& chunk) {
    if (luaL_loadstring(state, chunk.c_str()) == LUA_OK && lua_pcall(state, 0, 0, 0) == LUA_OK) return "";
    const char* message = lua_tostring(state, -1);
    std::string error = message ? message : "(error without text)";
    lua_pop(state, 1);
    return error;
}
