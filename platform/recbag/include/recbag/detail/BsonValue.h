#pragma once
#include "recbag/FieldTypes.h"
#include "recbag/StructDes.h"

#include "bson/BSONArrayBuilder.h"
#include "bson/BSONElement.h"
#include "bson/BSONObj.h"
#include "bson/BSONObjBuilder.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kdservice {
class IData;

namespace detail {

// The document form of field values: each field under its document name; a record as an
// embedded document whose first field "_typeId" holds its type id, an empty record pointer as
// null; lists as arrays; a text map as an embedded document of texts.
//
// Reading is strict about kinds and lenient about number widths: an int field takes an int32,
// an int64 or an integral double within range, an int64 field an int32, int64 or integral
// double, a double field any number. Anything else throws utils::KDError
// (RECORD_DOCUMENT_ERROR) saying what was expected and what was found.

// The key of a record document's type id.
inline constexpr const char* TYPE_ID_KEY = "_typeId";
// How deeply records may nest inside a document that is read.
constexpr int MAX_RECORD_DEPTH = 16;

void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, bool value);
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, int value);
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, int64_t value);
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, double value);
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, const std::string& value);
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, const TStringMap& value);
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, const bson::BSONObj& value);
// The record's fields, its type id first, into a builder; credentials are left out.
void appendRecordFields(const IData& record, bson::BSONObjBuilder& b);
void appendRecordValue(bson::BSONObjBuilder& b, std::string_view name, const IData* record);
void appendRecordElement(bson::BSONArrayBuilder& array, const IData* record);

template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void appendBsonValue(bson::BSONObjBuilder& b, std::string_view name, E value) {
    appendBsonValue(b, name, static_cast<int>(value));
}

template <class T>
void appendBsonList(bson::BSONObjBuilder& b, std::string_view name, const std::vector<T>& values) {
    bson::BSONArrayBuilder array(b.subarrayStart(name));
    for (size_t i = 0; i < values.size(); ++i) {
        if constexpr (std::is_same_v<T, int64_t>) {
            array.append(static_cast<long long>(values[i]));
        } else if constexpr (std::is_same_v<T, bool>) {
            array.append(static_cast<bool>(values[i]));
        } else {
            array.append(values[i]);
        }
    }
    array.done();
}

template <class R>
void appendRecordList(bson::BSONObjBuilder& b, std::string_view name, const std::vector<boost::shared_ptr<R>>& records) {
    bson::BSONArrayBuilder array(b.subarrayStart(name));
    for (const auto& record : records) appendRecordElement(array, record.get());
    array.done();
}

void readBsonValue(const bson::BSONElement& e, bool& value);
void readBsonValue(const bson::BSONElement& e, int& value);
void readBsonValue(const bson::BSONElement& e, int64_t& value);
void readBsonValue(const bson::BSONElement& e, double& value);
void readBsonValue(const bson::BSONElement& e, std::string& value);
void readBsonValue(const bson::BSONElement& e, TStringMap& value);
void readBsonValue(const bson::BSONElement& e, bson::BSONObj& value);

template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void readBsonValue(const bson::BSONElement& e, E& value) {
    int number = 0;
    readBsonValue(e, number);
    value = static_cast<E>(number);
}

// The elements of an array element; throws for any other type.
std::vector<bson::BSONElement> arrayElements(const bson::BSONElement& e);

template <class T>
void readBsonList(const bson::BSONElement& e, std::vector<T>& values) {
    std::vector<T> read;
    for (const bson::BSONElement& item : arrayElements(e)) {
        T value{};
        readBsonValue(item, value);
        read.push_back(value);
    }
    values = std::move(read);
}

// Throws utils::KDError (RECORD_DOCUMENT_ERROR) unless the element is an embedded document.
void requireRecordDocument(const bson::BSONElement& e);
// A new record read from an embedded document (null gives an empty pointer). Its type is the
// document's "_typeId", looked up in TypeManager unless it is the declared type's own; without
// one the declared type, which must then be given. Throws for anything that does not fit.
boost::shared_ptr<IData> readRecordDocument(const bson::BSONElement& e, const StructDes* declared, int depth);
// Reads a document's fields into a record in place; unknown names are skipped. When present is
// given it receives, per field of the descriptor, whether the document set it.
void readRecordFields(IData& record, const bson::BSONObj& doc, int depth, std::vector<char>* present);
[[noreturn]] void throwRecordNotOfFieldType(const IData& record, const StructDes* declared);

template <class R>
const StructDes* declaredDes() {
    if constexpr (std::is_abstract_v<R>) {
        return nullptr;
    } else {
        return &R::structDes();
    }
}

template <class R>
boost::shared_ptr<R> readRecordValue(const bson::BSONElement& e, int depth) {
    boost::shared_ptr<IData> record = readRecordDocument(e, declaredDes<R>(), depth);
    if (!record) return boost::shared_ptr<R>();
    boost::shared_ptr<R> typed = boost::dynamic_pointer_cast<R>(record);
    if (!typed) throwRecordNotOfFieldType(*record, declaredDes<R>());
    return typed;
}

template <class R>
void readRecordList(const bson::BSONElement& e, std::vector<boost::shared_ptr<R>>& records, int depth) {
    std::vector<boost::shared_ptr<R>> read;
    for (const bson::BSONElement& item : arrayElements(e)) read.push_back(readRecordValue<R>(item, depth));
    records = std::move(read);
}

}  // namespace detail
}  // namespace kdservice
