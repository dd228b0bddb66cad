#pragma once
#include "utils/KDError.h"

#include <bson/bson.hpp>

#include <string>
#include <string_view>

namespace utils {

// The value codec: how one value of type T is written into a document and read back from an
// element. Reached through Codec<T>::instance(); the codecs keep no state and may be used from
// any thread. This library provides bool, int, long long, double, std::string, bson::BSONObj and
// KDError; other libraries specialise Codec for their own types (the record library does so for
// its records).
//
// Written element types: bool as Bool, int as int32, long long as int64, double as double,
// std::string as string, bson::BSONObj as an embedded document, KDError as the embedded document
// {"ErrorID": int32, "ErrorMsg": string}. appendToBuilderV2 writes the same element as
// appendToBuilder for all of these.
//
// bsonValue reads what the element holds into value:
//   bool, int, long long, double: any number (by the lenient reads of BSONElement: a double is
//     truncated toward zero, an int64 read as int keeps its low 32 bits) or a Bool (0 or 1);
//   std::string: a string as it is; a number or a Bool as its text ("12", "2.5", "true");
//   bson::BSONObj: an embedded document or array, sharing the element's buffer;
//   KDError: a document in the form above; "ErrorID" and "ErrorMsg" are read with the int and
//     string codecs when present, and a missing one leaves that part of value as it was.
// Any other element type, the end-of-object element included, raises bson::assertion (13111 for
// a wrong scalar type, 10065 where a document is expected) and leaves value unchanged.
namespace codec_detail {
// One overload per supported type; Codec<T> picks the one for T.
void append(bson::BSONObjBuilder& builder, std::string_view name, bool value);
void append(bson::BSONObjBuilder& builder, std::string_view name, int value);
void append(bson::BSONObjBuilder& builder, std::string_view name, long long value);
void append(bson::BSONObjBuilder& builder, std::string_view name, double value);
void append(bson::BSONObjBuilder& builder, std::string_view name, const std::string& value);
void append(bson::BSONObjBuilder& builder, std::string_view name, const bson::BSONObj& value);
void append(bson::BSONObjBuilder& builder, std::string_view name, const KDError& value);
void append(bson::BSONArrayBuilder& builder, bool value);
void append(bson::BSONArrayBuilder& builder, int value);
void append(bson::BSONArrayBuilder& builder, long long value);
void append(bson::BSONArrayBuilder& builder, double value);
void append(bson::BSONArrayBuilder& builder, const std::string& value);
void append(bson::BSONArrayBuilder& builder, const bson::BSONObj& value);
void append(bson::BSONArrayBuilder& builder, const KDError& value);
void read(const bson::BSONElement& element, bool& value);
void read(const bson::BSONElement& element, int& value);
void read(const bson::BSONElement& element, long long& value);
void read(const bson::BSONElement& element, double& value);
void read(const bson::BSONElement& element, std::string& value);
void read(const bson::BSONElement& element, bson::BSONObj& value);
void read(const bson::BSONElement& element, KDError& value);
}  // namespace codec_detail

template <typename T>
class Codec {
public:
    static Codec& instance() {
        static Codec codec;
        return codec;
    }

    void appendToBuilder(bson::BSONObjBuilder& builder, std::string_view name, const T& value) const {
        codec_detail::append(builder, name, value);
    }
    void appendToBuilderV2(bson::BSONObjBuilder& builder, std::string_view name, const T& value) const {
        codec_detail::append(builder, name, value);
    }
    void appendToArrayBuilder(bson::BSONArrayBuilder& builder, const T& value) const {
        codec_detail::append(builder, value);
    }
    void bsonValue(const bson::BSONElement& element, T& value) const { codec_detail::read(element, value); }
};

// The empty document, for results that carry nothing.
inline bson::BSONObj bsonNull() { return bson::BSONObj(); }

}  // namespace utils
