#include "luaconfig.h"

#include "utils/Log.h"

#include <boost/thread/lock_guard.hpp>
#include <lua.hpp>
#include <luabind/luabind.hpp>

namespace luabase {
namespace {

void logError(const std::string& text, const log4cxx::spi::LocationInfo& location) {
    if (utils::isEnabled(g_KDStdLogger, utils::LOG_ERROR)) utils::writeLog(g_KDStdLogger, utils::LOG_ERROR, text, location);
}

// The text of the error value on top of the stack, which it pops. Lua errors are usually strings,
// but error() accepts any value, and a table or nil has no text of its own.
std::string popError(lua_State* state) {
    std::string text;
    const int type = lua_type(state, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* bytes = lua_tolstring(state, -1, &length);
        text.assign(bytes, length);
    } else {
        text = std::string("(error object is a ") + lua_typename(state, type) + " value)";
    }
    lua_pop(state, 1);
    return text;
}

struct GlobalCall {
    const char* function;
    const std::string* arguments;
    int count;
};

// Looks the function up and calls it with one result, all in protected mode: the globals table may
// carry metamethods that raise errors for unknown names, and an unprotected error would end the
// process. Nothing here has a destructor, since a Lua error leaves this frame by a long jump.
int callGlobal(lua_State* state) {
    const auto* call = static_cast<const GlobalCall*>(lua_touserdata(state, 1));
    lua_getglobal(state, call->function);
    for (int i = 0; i < call->count; ++i)
        lua_pushlstring(state, call->arguments[i].data(), call->arguments[i].size());
    lua_call(state, call->count, 1);
    return 1;
}

// luabind reaches the globals through ordinary table access (metamethods included) and outside
// protected mode, where a script that guards its globals with a metatable would raise an error that
// ends the process. The metatable is set aside while printLog is registered.
void registerPrintLog(lua_State* state) {
    lua_pushglobaltable(state);
    const bool guarded = lua_getmetatable(state, -1) != 0;
    if (guarded) {
        lua_pushnil(state);
        lua_setmetatable(state, -3);
    }
    luabind::open(state);
    luabind::module(state)[luabind::def("printLog", &printLog)];
    if (guarded) lua_setmetatable(state, -2);
    lua_pop(state, 1);
}

}  // namespace

void printLog(std::string text) { KD_LOG_ERROR(g_KDStdLogger, "{0}", text); }

LuaConfig::LuaConfig() : m_pState(nullptr) {}

LuaConfig::~LuaConfig() {
    if (m_pState) lua_close(m_pState);
}

void LuaConfig::init(std::string path) {
    boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
    if (m_pState) lua_close(m_pState);
    m_pState = luaL_newstate();
    if (!m_pState) {
        KD_LOG_ERROR(g_KDStdLogger, "no memory for a Lua state to run {0}", path);
        return;
    }
    luaL_openlibs(m_pState);
    int status = luaL_loadfile(m_pState, path.c_str());
    if (status == LUA_OK) status = lua_pcall(m_pState, 0, 0, 0);
    if (status != LUA_OK) {
        const std::string error = popError(m_pState);
        KD_LOG_ERROR(g_KDStdLogger, "{0}", error);
        return;
    }
    registerPrintLog(m_pState);
}

std::string LuaConfig::getConfig(std::string function) {
    std::string answer;
    call(function, nullptr, 0, LOG4CXX_LOCATION, answer);
    return answer;
}

std::string LuaConfig::getConfig(std::string function, std::string argument) {
    std::string answer;
    call(function, &argument, 1, LOG4CXX_LOCATION, answer);
    return answer;
}

std::string LuaConfig::getConfig(std::string function, std::string first, std::string second) {
    const std::string arguments[] = {std::move(first), std::move(second)};
    std::string answer;
    if (call(function, arguments, 2, LOG4CXX_LOCATION, answer))
        KD_LOG_DEBUG(g_KDStdLogger, "func = {0}, ret length = {1}", function, answer.size());
    return answer;
}

bool LuaConfig::call(const std::string& function, const std::string* arguments, int count,
                     const log4cxx::spi::LocationInfo& location, std::string& answer) {
    boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
    answer.clear();
    if (!m_pState) {
        logError("the Lua configuration was asked for " + function + " before init", location);
        return false;
    }
    GlobalCall request{function.c_str(), arguments, count};
    lua_pushcfunction(m_pState, &callGlobal);
    lua_pushlightuserdata(m_pState, &request);
    if (lua_pcall(m_pState, 1, 1, 0) != LUA_OK) {
        logError(popError(m_pState), location);
        return false;
    }
    const int type = lua_type(m_pState, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        // The callers expect a text; nil, a boolean or a table has none.
        const std::string typeName = lua_typename(m_pState, type);
        lua_pop(m_pState, 1);
        logError("function " + function + " returned a " + typeName + " value, not a text", location);
        return false;
    }
    size_t length = 0;
    const char* bytes = lua_tolstring(m_pState, -1, &length);
    answer.assign(bytes, length);
    lua_pop(m_pState, 1);
    return true;
}

}  // namespace luabase
