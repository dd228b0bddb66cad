#pragma once
// How the quote server's RPC values travel: the starting value of a parameter or result whose key
// is absent, the reading of request parameters and the writing of reply values. Scalars, texts,
// documents and errors go through the support library's codecs; lists are arrays in list order;
// maps are flat arrays [key, value, key, value, ...] in ascending key order, a map inside a map
// being a flat array again (so the three-level financial table nests); a pair is [first, second].
#include "utils/Codec.h"

#include <bson/bson.hpp>

#include <cfloat>
#include <climits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kdservice {

// The value a parameter or result holds before anything is read or set: the largest int32,
// int64 and finite double, false, and empty texts, lists, maps and documents.
template <typename T>
T startingValue() {
    return T();
}
template <>
inline int startingValue<int>() {
    return INT_MAX;
}
template <>
inline long long startingValue<long long>() {
    return LLONG_MAX;
}
template <>
inline double startingValue<double>() {
    return DBL_MAX;
}

// Reads key of params into value with the type's codec, whatever the element's BSON type (the
// codec decides, and raises bson::assertion for a type it cannot read). False, with value
// untouched, when the key is absent.
template <typename T>
bool readParam(bson::BSONObj params, const char* key, T& value) {
    const bson::BSONElement element = params.getField(key);
    if (element.eoo()) return false;
    utils::Codec<T>::instance().bsonValue(element, value);
    return true;
}

// Appends one text per element of an array, each read with the text codec; an element that is not
// an array leaves the list unchanged.
void readStringArray(const bson::BSONElement& element, std::vector<std::string>& list);

// A list of texts is read only from an array.
template <>
inline bool readParam<std::vector<std::string>>(bson::BSONObj params, const char* key,
                                                std::vector<std::string>& value) {
    const bson::BSONElement element = params.getField(key);
    if (element.eoo()) return false;
    readStringArray(element, value);
    return true;
}

// One value as the next element of an array.
template <typename T>
void appendArrayValue(bson::BSONArrayBuilder& array, const T& value) {
    utils::Codec<T>::instance().appendToArrayBuilder(array, value);
}
template <typename A, typename B>
void appendArrayValue(bson::BSONArrayBuilder& array, const std::pair<A, B>& pair);
template <typename K, typename V>
void appendArrayValue(bson::BSONArrayBuilder& array, const std::map<K, V>& map);

template <typename A, typename B>
void appendArrayValue(bson::BSONArrayBuilder& array, const std::pair<A, B>& pair) {
    bson::BSONArrayBuilder inner(array.subarrayStart());
    appendArrayValue(inner, pair.first);
    appendArrayValue(inner, pair.second);
}

template <typename K, typename V>
void appendFlatMap(bson::BSONArrayBuilder& array, const std::map<K, V>& map) {
    for (const auto& entry : map) {
        appendArrayValue(array, entry.first);
        appendArrayValue(array, entry.second);
    }
}

template <typename K, typename V>
void appendArrayValue(bson::BSONArrayBuilder& array, const std::map<K, V>& map) {
    bson::BSONArrayBuilder inner(array.subarrayStart());
    appendFlatMap(inner, map);
}

// Appends key as an array of the values in list order.
template <typename T>
void writeArray(bson::BSONObjBuilder& builder, const char* key, const std::vector<T>& values) {
    bson::BSONArrayBuilder array(builder.subarrayStart(key));
    for (const T& value : values) appendArrayValue(array, value);
}

// Appends one reply value under key, by the rules at the top of this file.
template <typename T>
void writeResult(bson::BSONObjBuilder& builder, const char* key, const T& value) {
    utils::Codec<T>::instance().appendToBuilder(builder, key, value);
}
template <typename T>
void writeResult(bson::BSONObjBuilder& builder, const char* key, const std::vector<T>& values) {
    writeArray(builder, key, values);
}
template <typename K, typename V>
void writeResult(bson::BSONObjBuilder& builder, const char* key, const std::map<K, V>& map) {
    bson::BSONArrayBuilder array(builder.subarrayStart(key));
    appendFlatMap(array, map);
}

}  // namespace kdservice
