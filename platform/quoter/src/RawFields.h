#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bson/bson.hpp"

// One overload per stored field type, so that a record's appendRawFields lists each field once:
//   appendRaw(builder, "lastPrice", lastPrice);
namespace quoter {
namespace raw {

// The BSON type each stored type keeps: int32, int64, double, string.
inline int bsonValue(int32_t v) { return v; }
inline long long bsonValue(int64_t v) { return v; }
inline double bsonValue(double v) { return v; }
inline const std::string& bsonValue(const std::string& v) { return v; }

template <typename T>
void appendRaw(bson::BSONObjBuilder& b, std::string_view name, const T& v) {
    b.append(name, bsonValue(v));
}

// A fixed array or a vector of values as an array.
template <typename T>
void appendRawArray(bson::BSONObjBuilder& b, std::string_view name, const T* values, size_t count) {
    bson::BSONArrayBuilder array(b.subarrayStart(name));
    for (size_t i = 0; i < count; ++i) {
        array.append(bsonValue(values[i]));
    }
}

// A list of entries as an array of documents, each entry writing its own fields.
template <typename Entry>
void appendRawEntries(bson::BSONObjBuilder& b, std::string_view name, const Entry* entries,
                      size_t count) {
    bson::BSONArrayBuilder array(b.subarrayStart(name));
    for (size_t i = 0; i < count; ++i) {
        bson::BSONObjBuilder entry(array.subobjStart());
        entries[i].appendRawFields(entry);
    }
}

}  // namespace raw
}  // namespace quoter
