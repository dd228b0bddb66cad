#pragma once
// The order functions of task logics: stateless but for the trade-error tables, which say per
// trading platform which error ids make an order final and which mean that an order was never
// sent. The tables are read once per process from "../luaScripts/task/Error.lua" (relative to
// the working directory) and only read afterwards.
#include <map>
#include <string>

struct lua_State;

namespace kdservice {

class CCommonTradeFunc {
public:
    // Reads the tables from the script, on the first call only (the flag is set before reading,
    // so a failed read is not tried again). The script runs in a state with the base, table,
    // string and math libraries and without file or chunk loading; only a text chunk is loaded.
    // A failure leaves the tables empty and logs an ERROR line.
    static void initErrors();

    static bool s_bIsInitErrors;
    // Platform number (an account's m_nPlatformID) -> error id -> error text of the fatal errors.
    static std::map<int, std::map<int, std::string>> s_mTradeFatalErrors;
    // Error id -> error text of the errors that mean an order was not sent.
    static std::map<int, std::string> s_mZuNotSentOrderErrors;

private:
    friend struct CCommonTradeFuncTestAccess;

    // The fixed test of the order counters: false for the ids of orders the task never sent
    // (100000, 100001, 100002, 100009, 100011), true for every other id.
    static bool g_zu_not_sent_order_errors(int errorId);
};

// Copies the table at the stack index into the map: each key as an integer (a numeric string
// counts as its number, anything else as 0), each string or number value as its text; a key
// already in the map keeps its text. Entries of other values are skipped. Reads raw, so no
// metamethod of the script runs.
void luaTable2Map(lua_State* state, int index, std::map<int, std::string>& map);

}  // namespace kdservice
