/*
 * Builds a Lua state in which scripts can read and change records, lists of records and KDError
 * objects. initBaseLua() opens the libraries and luabind, adds the scriptglue functions, then the
 * classes and constants registered here; luabind::open has to come before the registrations. In
 * scripts, getData and setData look up the field's descriptor and let its type choose the
 * conversion. A value that does not fit is thrown as a KDError, which raiseKDError turns into the
 * text of a Lua error. The caller owns the state returned, or gets null when there is none.
 */
#include "tbfunc/BaseLua.h"

#include <lua.hpp>

#include "recbag/IData.h"
#include "recbag/RecordError.h"

#include "scriptglue/BaseGlue.h"
#include "scriptglue/BsonGlue.h"
#include "scriptglue/LuaState.h"
#include "scriptglue/MathGlue.h"

#include "utils/KDError.h"

#include <fmt/format.h>
#include <luabind/exception_handler.hpp>
#include <luabind/luabind.hpp>

#include <climits>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace kdservice {
namespace {

using IDataPtr = boost::shared_ptr<IData>;
using IDataVec = std::vector<IDataPtr>;
using KDErrorVec = std::vector<boost::shared_ptr<utils::KDError>>;

// The record layer reports its errors as utils::KDError; scripts get them as Lua errors.
void raiseKDError(lua_State* state, const utils::KDError& error) {
    // This only pushes the text: luabind raises the top of the stack as the error after the
    // handler returns. lua_pushstring copies, so the temporary string may go. Id 7 with message m
    // reads "KDError 7: m".
    lua_pushstring(state, fmt::format("KDError {}: {}", error.errorID(), error.errorMsg()).c_str());
}

// --- lists -------------------------------------------------------------------------------------

template <class List>
int listSize(const List& list) {
    return static_cast<int>(list.size());
}

// A negative index wraps to a huge one and fails the range check like any other.
template <class List>
typename List::value_type listAt(const List& list, int index) {
    // Scripts count these lists from 0, unlike the tables made by tableOf(). An index outside the
    // list makes at() throw std::out_of_range, which luabind passes on as a Lua error.
    return list.at(static_cast<size_t>(index));
}

template <class List>
void listPushBack(List& list, const typename List::value_type& item) {
    list.push_back(item);
}

template <class T>
luabind::object tableOf(lua_State* state, const std::vector<T>& values) {
    luabind::object table = luabind::newtable(state);
    // Lua tables count from 1, so values[0] goes to table[1]. The cast hands luabind a plain T
    // even where a library returns a proxy for a vector<bool> element. The table is a copy:
    // changing it does not change the record.
    for (size_t i = 0; i < values.size(); ++i) table[i + 1] = static_cast<T>(values[i]);
    return table;
}

// The getter is a template argument, so each instance is an ordinary function that luabind can
// bind. luabind fills in the lua_State pointer itself; the script passes the field id alone.
template <class T, const std::vector<T>& (IData::*Get)(int) const>
luabind::object listGetter(const IData& record, int fieldId, lua_State* state) {
    return tableOf(state, (record.*Get)(fieldId));
}

// --- values of fields --------------------------------------------------------------------------

const FieldDes& fieldOf(const IData& record, int fieldId) {
    const FieldDes* field = record.getStructDes().findField(fieldId);
    if (!field)
        throw utils::KDError(RECORD_FIELD_ERROR,
                             fmt::format("{} has no field {}", record.getStructDes().m_strName, fieldId));
    return *field;
}

// Being noreturn lets recordOf() end with this call and no return value.
[[noreturn]] void wrongValue(const FieldDes& field, const char* expected, const luabind::object& value) {
    throw utils::KDError(RECORD_FIELD_ERROR,
                         fmt::format("field {} takes {}, not a {} value", field.m_strName, expected,
                                     lua_typename(value.interpreter(), luabind::type(value))));
}

bool boolOf(const FieldDes& field, const luabind::object& value) {
    // Lua's truth rules do not apply: 0, 1 and nil are refused.
    if (luabind::type(value) != LUA_TBOOLEAN) wrongValue(field, "a boolean", value);
    return luabind::object_cast<bool>(value);
}

double numberOf(const FieldDes& field, const luabind::object& value) {
    // The text '5', which Lua arithmetic would convert, is refused; textOf() likewise refuses the
    // number 5.
    if (luabind::type(value) != LUA_TNUMBER) wrongValue(field, "a number", value);
    return luabind::object_cast<double>(value);
}

// A whole number within [low, high]; a fraction or a number outside is refused, not cut.
template <class Int>
Int wholeOf(const FieldDes& field, const luabind::object& value, double low, double high) {
    const double number = numberOf(field, value);
    // NaN fails the first comparison because it differs from itself; infinity fails the range. The
    // check has to come before the cast, since converting a double outside Int's range is
    // undefined. So 3.0 gives 3, while 3.5 is refused.
    if (number != std::floor(number) || number < low || number > high)
        throw utils::KDError(RECORD_FIELD_ERROR,
                             fmt::format("field {} takes a whole number in range, not {}", field.m_strName, number));
    return static_cast<Int>(number);
}

int intOf(const FieldDes& field, const luabind::object& value) {
    return wholeOf<int>(field, value, INT_MIN, INT_MAX);
}

// Doubles reach 2^63 exactly; anything from there on does not fit an int64.
int64_t longOf(const FieldDes& field, const luabind::object& value) {
    // The upper limit is 2^63 - 1024, the largest double below 2^63. The int64 maximum itself
    // would round up to 2^63 as a double and let through a value that the cast cannot hold.
    return wholeOf<int64_t>(field, value, -9223372036854775808.0, 9223372036854774784.0);
}

std::string textOf(const FieldDes& field, const luabind::object& value) {
    if (luabind::type(value) != LUA_TSTRING) wrongValue(field, "a text", value);
    return luabind::object_cast<std::string>(value);
}

IDataPtr recordOf(const FieldDes& field, const luabind::object& value) {
    // Nil stands for no record and is passed on as an empty pointer.
    if (luabind::type(value) == LUA_TNIL) return {};
    if (auto record = luabind::object_cast_nothrow<IDataPtr>(value)) return *record;
    wrongValue(field, "a record", value);
}

// The elements 1..n of a Lua table, each read by `element`.
template <class T, class Read>
std::vector<T> listOf(const FieldDes& field, const luabind::object& value, Read element) {
    if (luabind::type(value) != LUA_TTABLE) wrongValue(field, "a table", value);
    std::vector<T> list;
    for (int i = 1;; ++i) {
        const luabind::object item = value[i];
        // The first nil ends the list: {1, nil, 3} gives one element, and an empty table gives an
        // empty list. Keys outside 1..n are ignored without an error.
        if (luabind::type(item) == LUA_TNIL) break;
        list.push_back(element(field, item));
    }
    return list;
}

IDataVec recordsOf(const FieldDes& field, const luabind::object& value) {
    // An IDataVec is userdata, not a table, so it has to be tried before listOf(), which would
    // refuse it.
    if (auto records = luabind::object_cast_nothrow<IDataVec>(value)) return *records;
    return listOf<IDataPtr>(field, value, &recordOf);
}

// setData from Lua: the value is converted to the field's own type. Lua has one number type, so
// the field decides between int32, int64 and double.
void setData(IData& record, int fieldId, const luabind::object& value) {
    const FieldDes& field = fieldOf(record, fieldId);
    // A conversion is complete before record.setData() is called, so a refused value, even the
    // last element of a list, throws while the record is still unchanged.
    switch (field.m_nType) {
        case FT_BOOL: return record.setData(fieldId, boolOf(field, value));
        case FT_INT: return record.setData(fieldId, intOf(field, value));
        case FT_LONG: return record.setData(fieldId, longOf(field, value));
        case FT_DOUBLE: return record.setData(fieldId, numberOf(field, value));
        case FT_STRING: return record.setData(fieldId, textOf(field, value));
        case FT_IDATA: return record.setData(fieldId, recordOf(field, value));
        case FT_VBOOL: return record.setData(fieldId, listOf<bool>(field, value, &boolOf));
        case FT_VINT: return record.setData(fieldId, listOf<int>(field, value, &intOf));
        case FT_VLONG: return record.setData(fieldId, listOf<int64_t>(field, value, &longOf));
        case FT_VDOUBLE: return record.setData(fieldId, listOf<double>(field, value, &numberOf));
        case FT_VSTRING: return record.setData(fieldId, listOf<std::string>(field, value, &textOf));
        case FT_VIDATA: return record.setData(fieldId, recordsOf(field, value));
    }
    throw utils::KDError(RECORD_FIELD_ERROR, fmt::format("field {} cannot be set from Lua", field.m_strName));
}

// getData from Lua: the field's value in the form setData takes.
luabind::object getData(const IData& record, int fieldId, lua_State* state) {
    const FieldDes& field = fieldOf(record, fieldId);
    switch (field.m_nType) {
        case FT_BOOL: return luabind::object(state, record.getBool(fieldId));
        case FT_INT: return luabind::object(state, record.getInt(fieldId));
        case FT_LONG: return luabind::object(state, record.getLong(fieldId));
        case FT_DOUBLE: return luabind::object(state, record.getDouble(fieldId));
        case FT_STRING: return luabind::object(state, record.getString(fieldId));
        case FT_IDATA: return luabind::object(state, record.getIData(fieldId));
        case FT_VBOOL: return tableOf(state, record.getVBool(fieldId));
        case FT_VINT: return tableOf(state, record.getVInt(fieldId));
        case FT_VLONG: return tableOf(state, record.getVLong(fieldId));
        case FT_VDOUBLE: return tableOf(state, record.getVDouble(fieldId));
        case FT_VSTRING: return tableOf(state, record.getVString(fieldId));
        // Unlike the other lists, records go out as an IDataVec, so scripts use size() and at()
        // from 0. setData takes it back through recordsOf().
        case FT_VIDATA: return luabind::object(state, record.getVIData(fieldId));
    }
    throw utils::KDError(RECORD_FIELD_ERROR, fmt::format("field {} cannot be read from Lua", field.m_strName));
}

// The field descriptors of a type as a table at 1..n; they live as long as the process.
luabind::object fieldsOf(const StructDes& des, lua_State* state) {
    luabind::object table = luabind::newtable(state);
    // The table holds the addresses of the descriptors, so they stay valid only as long as
    // m_fields keeps its storage.
    for (size_t i = 0; i < des.m_fields.size(); ++i) table[i + 1] = &des.m_fields[i];
    return table;
}

void setGlobals(lua_State* state, std::initializer_list<std::pair<const char*, int>> values) {
    luabind::object globals = luabind::globals(state);
    for (const auto& value : values) globals[value.first] = value.second;
}

// Registers the record classes and the market-trade-status constants; always true.
bool initBaseLuaBindings(lua_State* state) {
    using luabind::class_;
    static std::once_flag handlerRegistered;
    // luabind keeps exception handlers for the whole process, whereas classes belong to one state.
    // This function runs for each new state, so without call_once the same handler would be added
    // again each time; call_once also covers states made by several threads at once.
    std::call_once(handlerRegistered, [] { luabind::register_exception_handler<utils::KDError>(&raiseKDError); });

    // module() without a name registers the classes as globals. IData gets no constructor here, so
    // this binding gives scripts no way to create a record. Reading m_fields runs fieldsOf() and
    // builds a new table each time, so it pays to read it once before a loop.
    luabind::module(state)[
        class_<IDataVec>("IDataVec")
            .def(luabind::constructor<>())
            .def("size", &listSize<IDataVec>)
            .def("at", &listAt<IDataVec>)
            .def("push_back", &listPushBack<IDataVec>),
        class_<IData, IDataPtr>("IData")
            .def("getStructDes", &IData::getStructDes)
            .def("getBool", &IData::getBool)
            .def("getInt", &IData::getInt)
            .def("getLong", &IData::getLong)
            .def("getDouble", &IData::getDouble)
            .def("getString", &IData::getString)
            .def("getIData", &IData::getIData)
            .def("getVBool", &listGetter<bool, &IData::getVBool>)
            .def("getVInt", &listGetter<int, &IData::getVInt>)
            .def("getVLong", &listGetter<int64_t, &IData::getVLong>)
            .def("getVDouble", &listGetter<double, &IData::getVDouble>)
            .def("getVString", &listGetter<std::string, &IData::getVString>)
            .def("getVIData", &IData::getVIData)
            .def("getData", &getData)
            .def("setData", &setData)
            .def("getKey", &IData::getKey)
            .def("toString", &IData::toString)
            .def("toBson", &IData::toBson),
        class_<StructDes>("StructDes")
            .def_readonly("m_nId", &StructDes::m_nId)
            .def_readonly("m_nBaseId", &StructDes::m_nBaseId)
            .property("m_fields", &fieldsOf),
        class_<FieldDes>("FieldDes")
            .def_readonly("m_nId", &FieldDes::m_nId)
            .def_readonly("m_nType", &FieldDes::m_nType)
            .def_readonly("m_strName", &FieldDes::m_strName)
    ];
    setGlobals(state, {{"MARKET_TRADE_STATUS_FLAG_NONE", MARKET_TRADE_STATUS_FLAG_NONE},
                       {"MARKET_TRADE_STATUS_FLAG_ORDER", MARKET_TRADE_STATUS_FLAG_ORDER},
                       {"MARKET_TRADE_STATUS_FLAG_CANCEL", MARKET_TRADE_STATUS_FLAG_CANCEL},
                       {"MARKET_TRADE_STATUS_FLAG_TRADE", MARKET_TRADE_STATUS_FLAG_TRADE}});
    return true;
}

}  // namespace

lua_State* initBaseLua() {
    using luabind::class_;
    lua_State* state = scriptglue::newLuabindState();
    if (!state) return nullptr;
    try {
        luaL_openlibs(state);
        luabind::open(state);
        scriptglue::init_Bson(state);
        scriptglue::init_Math(state);
        scriptglue::initBase(state);
        initBaseLuaBindings(state);
        // Scripts can build KDError objects themselves, from nothing, an id, or an id and a text.
        // A KDError thrown from C++ reaches them as text and not as such an object.
        luabind::module(state)[
            class_<KDErrorVec>("KDErrorVec")
                .def(luabind::constructor<>())
                .def("size", &listSize<KDErrorVec>)
                .def("at", &listAt<KDErrorVec>)
                .def("push_back", &listPushBack<KDErrorVec>),
            class_<utils::KDError, boost::shared_ptr<utils::KDError>>("KDError")
                .def(luabind::constructor<>())
                .def(luabind::constructor<int>())
                .def(luabind::constructor<int, std::string>())
                .def("setErrorId", &utils::KDError::setErrorId)
                .def("setErrorMsg", &utils::KDError::setErrorMsg)
                .def("isSuccess", &utils::KDError::isSuccess)
                .def("errorID", &utils::KDError::errorID)
                .def("errorMsg", &utils::KDError::errorMsg)
        ];
        setGlobals(state, {{"LLV_DEBUG", scriptglue::LLV_DEBUG},
                           {"LLV_INFO", scriptglue::LLV_INFO},
                           {"LLV_WARN", scriptglue::LLV_WARN},
                           {"LLV_ERROR", scriptglue::LLV_ERROR},
                           {"LLV_FATAL", scriptglue::LLV_FATAL}});
    } catch (...) {
        // Until the return the state belongs to this function alone, so an exception from the
        // registrations closes it first and then goes on to the caller.
        lua_close(state);
        throw;
    }
    return state;
}

}  // namespace kdservice
