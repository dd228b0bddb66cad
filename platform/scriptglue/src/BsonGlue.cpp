/*
 * Binds three reading methods of BSONObj for Lua; no constructor is registered, so the class gives
 * scripts no way to make a document themselves.
 */
#include "scriptglue/BsonGlue.h"

#include "bson/BSONObj.h"

#include <luabind/luabind.hpp>

namespace scriptglue {

bool init_Bson(lua_State* state) {
    using bson::BSONObj;
    luabind::module(state)[luabind::class_<BSONObj>("BSONObj")
                               .def("jsonString", &BSONObj::jsonString)
                               .def("isEmpty", &BSONObj::isEmpty)
                               .def("nFields", &BSONObj::nFields)];
    return true;
}

}  // namespace scriptglue
