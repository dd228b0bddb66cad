/*
 * Loads two error tables from a Lua script into static maps and decides from an order's error
 * whether that order was never sent. initErrors runs the script in a state of its own, copies the
 * two globals through luaTable2Map and closes the state, so later lookups touch no Lua.
 * isNeverSentError joins a fixed list of ids with the second map, and wasNeverSent adds the
 * order's own references to the verdict. Before initErrors has run, the fixed ids alone decide.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "utils/Log.h"

#include <lua.hpp>

#include <exception>

namespace kdservice {

bool CCommonTradeFunc::s_bIsInitErrors = false;
std::map<int, std::map<int, std::string>> CCommonTradeFunc::s_mTradeFatalErrors;
std::map<int, std::string> CCommonTradeFunc::s_mZuNotSentOrderErrors;

namespace {

const char* const ERROR_SCRIPT = "../luaScripts/task/Error.lua";

// The script only defines tables: no io, os or package, and nothing that loads files or chunks
// (a binary chunk would run unverified).
void openTableLibraries(lua_State* state) {
    luaL_requiref(state, "_G", luaopen_base, 1);
    luaL_requiref(state, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(state, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(state, LUA_MATHLIBNAME, luaopen_math, 1);
    // luaL_requiref leaves its module on the stack, so four opens need four pops.
    lua_pop(state, 4);
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require"}) {
        lua_pushnil(state);
        lua_setglobal(state, name);
    }
}

// Pushes the global without running a metamethod of the globals table.
void pushRawGlobal(lua_State* state, const char* name) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(state, name);
    lua_rawget(state, -2);
    // Drops the globals table from under the value, so the net effect is one pushed value, nil
    // when the global is absent.
    lua_remove(state, -2);
}

// Reads the error on top of the stack without popping it. An error raised with a table has no
// text, so the result is "(error object is a table value)". The text is copied, so it outlives
// lua_close.
std::string errorText(lua_State* state) {
    const char* text = lua_tostring(state, -1);
    return text ? text : std::string("(error object is a ") + luaL_typename(state, -1) + " value)";
}

}  // namespace

void luaTable2Map(lua_State* state, int index, std::map<int, std::string>& map) {
    // The pushes below would shift a relative index such as -1, so it is made absolute first.
    const int table = lua_absindex(state, index);
    if (!lua_istable(state, table)) {
        KD_LOG_WARN(g_KDStdLogger, "{0}, {1}", "kdservice::luaTable2Map", "not a table");
        return;
    }
    try {
        lua_pushnil(state);
        while (lua_next(state, table) != 0) {
            // lua_tolstring would turn a number key into a string in place and lose the traversal;
            // lua_tointeger reads it as it is (0 when it is not a number).
            const int key = static_cast<int>(lua_tointeger(state, -2));
            const int type = lua_type(state, -1);
            if (type == LUA_TSTRING || type == LUA_TNUMBER) {
                size_t length = 0;
                const char* value = lua_tolstring(state, -1, &length);
                // emplace keeps the entry already there: of two keys that both read as 0, the
                // first one visited stays.
                map.emplace(key, std::string(value, length));
            } else {
                KD_LOG_WARN(g_KDStdLogger, "{0}, {1}", "kdservice::luaTable2Map",
                            std::string("skipped a ") + lua_typename(state, type) + " value");
            }
            lua_pop(state, 1);
        }
    } catch (const std::exception&) {
        // The map could not take an entry: what was copied stays. The traversal's key is dropped.
        lua_settop(state, table);
        KD_LOG_INFO(g_KDStdLogger, "{0}, exception", "kdservice::luaTable2Map");
    }
}

void CCommonTradeFunc::initErrors() {
    if (s_bIsInitErrors) return;
    // Set before the work, so a failed load is not tried again and the maps stay as they are.
    s_bIsInitErrors = true;
    lua_State* state = luaL_newstate();
    if (!state) {
        KD_LOG_ERROR(g_KDStdLogger, "initErrors, luastate is NULL");
        return;
    }
    openTableLibraries(state);
    int status = luaL_loadfilex(state, ERROR_SCRIPT, "t");
    // Runs only a chunk that loaded. Either failure leaves its message on top of the stack for
    // errorText.
    if (status == LUA_OK) status = lua_pcall(state, 0, LUA_MULTRET, 0);
    if (status != LUA_OK) {
        KD_LOG_ERROR(g_KDStdLogger, "initErrors, luaL_dofile error, errorMsg: {0}", errorText(state));
        lua_close(state);
        return;
    }
    // Drops whatever the script returned, so the table sits at index 1 during the traversal.
    lua_settop(state, 0);
    pushRawGlobal(state, "g_trade_fatal_errors");
    if (lua_istable(state, -1)) {
        lua_pushnil(state);
        while (lua_next(state, -2) != 0) {
            // The inner map is created even if the value turns out not to be a table; it is then
            // left empty.
            auto& errors = s_mTradeFatalErrors[static_cast<int>(lua_tointeger(state, -2))];
            luaTable2Map(state, -1, errors);
            lua_pop(state, 1);
        }
    } else {
        KD_LOG_WARN(g_KDStdLogger, "initErrors, g_trade_fatal_errors is not a table");
    }
    lua_settop(state, 0);
    pushRawGlobal(state, "g_zu_not_sent_order_errors");
    luaTable2Map(state, -1, s_mZuNotSentOrderErrors);
    lua_close(state);
}

bool CCommonTradeFunc::g_zu_not_sent_order_errors(int errorId) {
    switch (errorId) {
        case 100000:
        case 100001:
        case 100002:
        case 100009:
        case 100011:
        case ERROR_ORDER_NOT_AT_HOST: return false;
        default: return true;
    }
}

// The helper answers false for the fixed ids, hence the negation: 100001 is never-sent at once,
// while an id outside the list needs an entry in the map.
bool CCommonTradeFunc::isNeverSentError(int errorId) {
    return !g_zu_not_sent_order_errors(errorId) || s_mZuNotSentOrderErrors.count(errorId) != 0;
}

// An order reference or a system id outweighs the error id: with 100001 and a filled m_strOrderRef
// the answer is false. A missing tag counts as no reference.
bool CCommonTradeFunc::wasNeverSent(const COrderInfo& order) {
    const bool referenced = order.m_orderTag && (!order.m_orderTag->m_strOrderRef.empty() ||
                                                 !order.m_orderTag->m_strOrderSysID.empty());
    return isNeverSentError(order.m_nErrorId) && !referenced;
}

}  // namespace kdservice
