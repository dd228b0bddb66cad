#pragma once
// BSON documents in Lua: the class BSONObj, so that documents made by C++ (a record's toBson)
// reach scripts, with jsonString() (the document as JSON text), isEmpty() and nFields().
struct lua_State;

namespace scriptglue {

// Registers the class on the state, which must have luabind opened. Always true.
bool init_Bson(lua_State* state);

}  // namespace scriptglue
