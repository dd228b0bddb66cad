/*
 * Registers two number comparisons for scripts.
 */
#include "scriptglue/MathGlue.h"

#include <luabind/luabind.hpp>

#include <cfloat>
#include <cmath>

namespace scriptglue {
namespace {

bool isEqual(double a, double b) { return std::fabs(a - b) <= 1e-5; }

// Doubles near DBL_MAX lie far more than 1e-5 apart, so only DBL_MAX itself passes; infinity does
// not.
bool isInvalidDouble(double value) { return isEqual(value, DBL_MAX); }

}  // namespace

bool init_Math(lua_State* state) {
    luabind::module(state)[luabind::def("isEqual", &isEqual), luabind::def("isInvalidDouble", &isInvalidDouble)];
    return true;
}

}  // namespace scriptglue
