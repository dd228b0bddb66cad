#pragma once
// Number helpers for scripts that read trading amounts:
//   isEqual(a, b)       true when the two numbers differ by 1e-5 or less;
//   isInvalidDouble(x)  true for the largest finite double (within 1e-5), which marks an amount
//                       that is not set.
struct lua_State;

namespace scriptglue {

// Registers the functions as globals on the state, which must have luabind opened. Always true.
bool init_Math(lua_State* state);

}  // namespace scriptglue
