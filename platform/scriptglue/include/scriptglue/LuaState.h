#pragma once
// Lua states for luabind. luabind keeps each C++ object in Lua userdata laid out for 16-byte
// alignment, while Lua 5.2 aligns userdata to 8 bytes only; the states made here align every
// userdata to 16 bytes.
struct lua_State;

namespace scriptglue {

// A new state with no libraries opened, like luaL_newstate, or nullptr when memory runs out.
// An error outside any protected call is written to g_KDStdLogger before Lua aborts. The caller
// closes the state with lua_close.
lua_State* newLuabindState();

}  // namespace scriptglue
