#pragma once
// Lua states in which scripts work with the trading records. Globals of a state:
//   IDataVec, KDErrorVec   lists (constructor, size(), at(index from 0), push_back(item))
//   IData                  a record: getStructDes(), typed getters by field id (getBool, getInt,
//                          getLong, getDouble, getString, getIData and the list forms getVBool ...
//                          getVIData), getData(id) (the value in the field's own type), setData(id,
//                          value), getKey(), toString(), toBson()
//   StructDes, FieldDes    read-only descriptors (m_nId, m_nBaseId, m_fields; m_nId, m_nType,
//                          m_strName)
//   KDError                KDError(), KDError(id), KDError(id, text) with setErrorId, setErrorMsg,
//                          isSuccess, errorID, errorMsg
//   the constants below, and the BSON, number and logging helpers of scriptglue.
// Lists of bools, numbers and texts are Lua tables with their elements at 1..n; lists of records
// are IDataVec (setData also takes a table of records). A wrong field id, a value of another type
// than the field's, or an index outside a list raises a Lua error.
struct lua_State;

namespace kdservice {

// The trading status of a market, as scripts see it.
enum EMarketTradeStatusFlag : int {
    MARKET_TRADE_STATUS_FLAG_NONE = 0,
    MARKET_TRADE_STATUS_FLAG_ORDER = 1,
    MARKET_TRADE_STATUS_FLAG_CANCEL = 2,
    MARKET_TRADE_STATUS_FLAG_TRADE = 3,
};

// A new state with the standard libraries and everything above, or nullptr when Lua cannot
// make a state. The caller owns it and closes it with lua_close; it is used by one thread at a
// time. Records reached from the state stay alive while the script holds them.
lua_State* initBaseLua();

}  // namespace kdservice
